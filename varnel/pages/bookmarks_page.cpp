/*
 * Lists the saved bookmarks and carries out what the user asks of them. Adding, editing and
 * removing write to the shared notifier only; the page never edits its model itself, which is
 * refilled through setBookmarks when the notifier calls its listener. New bookmarks and a new
 * query both go to the model and then to showContent, which picks the list or one of two empty
 * states. Opening a bookmark closes the page with its address. The edit dialog is awaited in a
 * coroutine, so page and dialog are held by guarded pointers and checked again after the wait.
 */
#include "varnel/pages/bookmarks_page.h"

#include "foundation/async/spawn.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/browser/widgets/bottom_nav.h"
#include "varnel/browser/widgets/page_kit/page_kit_rules.h"
#include "varnel/browser/widgets/page_kit/varnel_search_field.h"
#include "varnel/pages/add_bookmark_dialog.h"
#include "varnel/pages/bookmark_list_model.h"
#include "varnel/pages/bookmark_list_view.h"
#include "varnel/pages/entry_sheet.h"
#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_page_support.h"
#include "varnel/pages/page_info_dialog.h"
#include "varnel/services/favicon_cache.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_platform/clipboard.h"
#include "varnel_platform/share_sheet.h"

#include <QResizeEvent>

namespace varnel::pages {

namespace {

using browser::UrlCleaner;

// The bottom navigation's Menu item; every other item leaves the page.
constexpr int kMenuItem = 3;

QString displayTitle(const Bookmark& bookmark) {
  return UrlCleaner::bookmarkTitle(bookmark.title, bookmark.url);
}

// Takes its arguments by value because the coroutine's frame has to keep them while the dialog is
// open; a reference to the page's members could dangle by the time the user answers.
QCoro::Task<void> runDialog(QPointer<BookmarksPage> page, QPointer<AddBookmarkDialog> dialog,
                            std::shared_ptr<app::BookmarkNotifier> bookmarks,
                            QPointer<design::MessageBar> messages) {
  const int result = co_await design::openDialog(dialog);
  // The dialog is the page's child, so closing the page during the wait destroys it and clears
  // this pointer.
  if (!dialog) co_return;
  const Bookmark bookmark = dialog->bookmark();
  const bool editing = dialog->isEditing();
  // The answer has been copied out by now. The dialog goes whatever the result, or each cancelled
  // one would stay behind as a child of the page.
  dialog->deleteLater();
  if (result != QDialog::Accepted || !page) co_return;
  // A dialog opened on an existing bookmark updates it, and one opened without adds a new one.
  saveOrTell(editing ? bookmarks->updateBookmark(bookmark) : bookmarks->addBookmark(bookmark), messages,
             QStringLiteral("Saving a bookmark"));
}

}  // namespace

BookmarksPage::BookmarksPage(foundation::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      bookmarks_(container.read(app::bookmarkProvider)),
      favicons_(container.read(services::faviconCacheProvider)),
      clipboard_(container.read(platform::clipboardProvider)),
      shareSheet_(container.read(platform::shareSheetProvider)),
      frame_(
          this, QStringLiteral("Bookmarks"),
          {libraryIcon(LibraryGlyph::add), QStringLiteral("Add bookmark"), QStringLiteral("bookmarks-add")}),
      model_(new BookmarkListModel(this)) {
  setObjectName(QStringLiteral("bookmarks-page"));
  connect(frame_.action(), &QAbstractButton::clicked, this, [this] { openBookmarkDialog(std::nullopt); });
  search_ = new browser::VarnelSearchField(
      QStringLiteral("Search bookmarks"), [this](const QString& text) { setQuery(text); }, this);
  search_->setObjectName(QStringLiteral("bookmarks-search"));
  frame_.addBar(search_);
  emptyState_ = frame_.addEmptyState(libraryIcon(LibraryGlyph::bookmark), QStringLiteral("No bookmarks yet"),
                                     QStringLiteral("Save a page to reach it quickly later."),
                                     QStringLiteral("bookmarks-empty"));
  noMatches_ = frame_.addEmptyState(libraryIcon(LibraryGlyph::searchOff), QStringLiteral("No matches"),
                                    QStringLiteral("No bookmark matches that search."),
                                    QStringLiteral("bookmarks-no-matches"));
  BookmarkListView::Actions actions;
  // The row is turned into a bookmark only when the action fires. It counts the rows the search
  // leaves, not all saved bookmarks.
  actions.open = [this](int row) { closeLibraryPage(this, model_->bookmarkAt(row).url); };
  actions.showActions = [this](int row) { showEntrySheet(model_->bookmarkAt(row)); };
  actions.remove = [this](int row) { remove(model_->bookmarkAt(row).id); };
  list_ = new BookmarkListView(model_, favicons_.get(), std::move(actions), this);
  list_->setObjectName(QStringLiteral("bookmarks-list"));
  frame_.addContent(list_);
  bottomNav_ = new browser::VarnelBottomNav(
      [this](int item) {
        // Menu does nothing here and leaves the page open. The others close it with no address, so
        // no bookmark is opened.
        if (item != kMenuItem) closeLibraryPage(this, std::nullopt);
      },
      0, this);
  // Hidden until the first resize event tells the page's real width.
  bottomNav_->setVisible(false);
  frame_.addFooter(bottomNav_);

  // Must come after the search field, the list and both empty states are made, since showContent
  // uses them all. The current state is shown first, then the listener follows later changes.
  setBookmarks(bookmarks_->state());
  subscription_ = bookmarks_->listen([this](const QList<Bookmark>& list) { setBookmarks(list); });
  // The callback holds the notifier instead of the page, and reads the addresses when it is
  // called, so it gets the bookmarks of that moment.
  warmSiteIconsSoon(this, favicons_, [bookmarks = bookmarks_] {
    QStringList urls;
    for (const Bookmark& bookmark : bookmarks->state()) urls.append(bookmark.url);
    return urls;
  });
}

void BookmarksPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A width exactly at the limit already counts as wide and hides the navigation.
  bottomNav_->setVisible(event->size().width() < browser::PageKitRules::kCompactBelow);
}

void BookmarksPage::setQuery(const QString& query) {
  model_->setQuery(query);
  showContent();
}

void BookmarksPage::setBookmarks(const QList<Bookmark>& bookmarks) {
  model_->setBookmarks(bookmarks);
  showContent();
}

// Tells an empty library from a search without results. With five bookmarks and a query that fits
// none, rowCount is 0 but the search field stays, so the query can be changed; with no bookmarks
// at all the field goes too.
void BookmarksPage::showContent() {
  search_->setVisible(model_->hasBookmarks());
  if (!model_->hasBookmarks()) {
    frame_.showContent(emptyState_);
  } else {
    frame_.showContent(model_->rowCount() == 0 ? noMatches_ : list_);
  }
}

void BookmarksPage::remove(const QString& id) {
  saveOrTell(bookmarks_->deleteBookmark(id), messages(), QStringLiteral("Removing a bookmark"));
}

void BookmarksPage::showEntrySheet(const Bookmark& bookmark) {
  // The sheet stays open after this method returns, so each tile checks the page before using it
  // and keeps its own copy of the bookmark or of the part it needs. The tiles act on the bookmark
  // as it was when the sheet opened.
  const QPointer<BookmarksPage> self = this;
  const QList<EntrySheet::Tile> tiles = {
      {LibraryGlyph::open, QStringLiteral("Open page"),
       [self, url = bookmark.url] {
         if (self) closeLibraryPage(self, url);
       }},
      {LibraryGlyph::edit, QStringLiteral("Edit bookmark"),
       [self, bookmark] {
         if (self) self->openBookmarkDialog(bookmark);
       }},
      {LibraryGlyph::link, QStringLiteral("Copy link"),
       [self, bookmark] {
         if (self) self->copyLink(bookmark);
       }},
      {LibraryGlyph::share, QStringLiteral("Share"),
       [self, bookmark] {
         if (self) self->share(bookmark);
       }},
      {LibraryGlyph::info, QStringLiteral("Page info (full URL)"),
       [self, bookmark] {
         if (self) self->showPageInfo(bookmark);
       }},
      {LibraryGlyph::trash, QStringLiteral("Remove bookmark"),
       [self, id = bookmark.id] {
         if (self) self->remove(id);
       },
       true},
  };
  EntrySheet::open(this, new EntrySheet(favicons_.get(), bookmark.url, displayTitle(bookmark),
                                        UrlCleaner::subtitle(bookmark.url), tiles));
}

void BookmarksPage::showPageInfo(const Bookmark& bookmark) {
  auto* dialog = new PageInfoDialog(
      {{QStringLiteral("Title"), displayTitle(bookmark)},
       {QStringLiteral("Domain"), UrlCleaner::subtitle(bookmark.url)},
       {QStringLiteral("Saved"), UrlCleaner::clockTime(bookmark.createdAt) + QStringLiteral(", ") +
                                     UrlCleaner::dayGroup(bookmark.createdAt)}},
      bookmark.url,
      QStringLiteral(
          "VARNEL keeps the URL exactly as it was saved. Some parameters may be tracking, but removing "
          "them can break the page, so the full address is preserved here."),
      this);
  // Nothing waits for this dialog's result, so it deletes itself on closing.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void BookmarksPage::openBookmarkDialog(std::optional<Bookmark> editing) {
  auto* dialog = new AddBookmarkDialog(std::move(editing), this);
  foundation::spawn(runDialog(this, dialog, bookmarks_, messages()), QStringLiteral("Bookmark dialog"));
}

void BookmarksPage::copyLink(const Bookmark& bookmark) {
  clipboard_->setText(bookmark.url);
  // Dismisses the message on show first, so the confirmation need not wait behind it.
  messages()->queue().dismissCurrent();
  messages()->queue().show(kLinkCopied, design::MessageQueue::kLong);
}

void BookmarksPage::share(const Bookmark& bookmark) {
  shareLink(shareSheet_, bookmark.url, displayTitle(bookmark), messages());
}

}  // namespace varnel::pages
