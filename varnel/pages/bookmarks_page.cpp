#include "varnel/pages/bookmarks_page.h"

#include "foundation/async/spawn.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/browser/widgets/page_kit/page_row.h"
#include "varnel/browser/widgets/page_kit/varnel_empty_state.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/browser/widgets/page_kit/varnel_search_field.h"
#include "varnel/pages/add_bookmark_dialog.h"
#include "varnel/pages/entry_sheet.h"
#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_look.h"
#include "varnel/pages/library_page_support.h"
#include "varnel/pages/page_info_dialog.h"
#include "varnel/pages/swipe_to_delete.h"
#include "varnel/services/favicon_cache.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_platform/clipboard.h"
#include "varnel_platform/share_sheet.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

using browser::UrlCleaner;

QString displayTitle(const Bookmark& bookmark) {
  return UrlCleaner::bookmarkTitle(bookmark.title, bookmark.url);
}

QCoro::Task<void> runDialog(QPointer<BookmarksPage> page, QPointer<AddBookmarkDialog> dialog,
                            std::shared_ptr<app::BookmarkNotifier> bookmarks,
                            QPointer<design::MessageBar> messages) {
  const int result = co_await design::openDialog(dialog);
  if (!dialog) co_return;
  const Bookmark bookmark = dialog->bookmark();
  const bool editing = dialog->isEditing();
  dialog->deleteLater();
  if (result != QDialog::Accepted || !page) co_return;
  saveOrTell(editing ? bookmarks->updateBookmark(bookmark) : bookmarks->addBookmark(bookmark), messages,
             QStringLiteral("Saving a bookmark"));
}

QCoro::Task<void> shareLink(std::shared_ptr<platform::ShareSheet> sheet, QString url, QString subject,
                            QPointer<design::MessageBar> messages) {
  bool shared = false;
  try {
    shared = co_await sheet->shareText(std::move(url), std::move(subject));
  } catch (const std::exception&) {
    shared = false;
  }
  if (!shared && messages) messages->queue().show(BookmarksPage::kNoSharing, design::MessageQueue::kLong);
}

}  // namespace

BookmarksPage::BookmarksPage(foundation::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      bookmarks_(container.read(app::bookmarkProvider)),
      favicons_(container.read(services::faviconCacheProvider)),
      clipboard_(container.read(platform::clipboardProvider)),
      shareSheet_(container.read(platform::shareSheetProvider)) {
  setObjectName(QStringLiteral("bookmarks-page"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* add =
      new design::IconButton(libraryIcon(LibraryGlyph::add), QStringLiteral("Add bookmark"), QSize(40, 40));
  add->setObjectName(QStringLiteral("bookmarks-add"));
  connect(add, &QAbstractButton::clicked, this, [this] { openBookmarkDialog(std::nullopt); });
  column->addWidget(new browser::VarnelPageHeader(QStringLiteral("Bookmarks"), {add}, this));
  search_ = new browser::VarnelSearchField(
      QStringLiteral("Search bookmarks"), [this](const QString& text) { setQuery(text); }, this);
  search_->setObjectName(QStringLiteral("bookmarks-search"));
  column->addWidget(search_);
  content_ = new QStackedLayout;
  emptyState_ =
      new browser::VarnelEmptyState(libraryIcon(LibraryGlyph::bookmark), QStringLiteral("No bookmarks yet"),
                                    QStringLiteral("Save a page to reach it quickly later."), this);
  emptyState_->setObjectName(QStringLiteral("bookmarks-empty"));
  noMatches_ =
      new browser::VarnelEmptyState(libraryIcon(LibraryGlyph::searchOff), QStringLiteral("No matches"),
                                    QStringLiteral("No bookmark matches that search."), this);
  noMatches_->setObjectName(QStringLiteral("bookmarks-no-matches"));
  QScrollArea* scroll = scrollingColumn(listColumn_, this);
  scroll->setObjectName(QStringLiteral("bookmarks-list"));
  listView_ = scroll;
  content_->addWidget(emptyState_);
  content_->addWidget(noMatches_);
  content_->addWidget(listView_);
  column->addLayout(content_, 1);
  messages_ = new design::MessageBar(this);

  rebuild(bookmarks_->state());
  subscription_ = bookmarks_->listen([this](const QList<Bookmark>& list) { rebuild(list); });
  QTimer::singleShot(0, this, [this] {
    QStringList urls;
    for (const Bookmark& bookmark : list_) urls.append(bookmark.url);
    favicons_->warmFromDisk(urls);
  });
}

void BookmarksPage::setQuery(const QString& query) {
  query_ = query;
  applyQuery();
}

void BookmarksPage::rebuild(const QList<Bookmark>& bookmarks) {
  list_ = bookmarks;
  QList<LibrarySearchIndex::Entry> entries;
  entries.reserve(list_.size());
  for (const Bookmark& bookmark : list_)
    entries.append({bookmark.title, displayTitle(bookmark), bookmark.url});
  index_ = LibrarySearchIndex(entries);
  for (SwipeToDelete* row : rows_) row->deleteLater();
  rows_.clear();
  while (QLayoutItem* item = listColumn_->takeAt(0)) delete item;
  for (const Bookmark& bookmark : list_) {
    auto* row = static_cast<SwipeToDelete*>(buildRow(bookmark));
    rows_.push_back(row);
    listColumn_->addWidget(row);
  }
  listColumn_->addStretch(1);
  applyQuery();
}

void BookmarksPage::applyQuery() {
  search_->setVisible(!list_.isEmpty());
  if (list_.isEmpty()) {
    content_->setCurrentWidget(emptyState_);
    return;
  }
  const QList<int> shown = index_.matches(query_);
  std::vector<bool> visible(rows_.size(), false);
  for (const int index : shown) visible[index] = true;
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setVisible(visible[i]);
  content_->setCurrentWidget(shown.isEmpty() ? noMatches_ : listView_);
}

QWidget* BookmarksPage::buildRow(const Bookmark& bookmark) {
  auto* more = new design::IconButton(libraryIcon(LibraryGlyph::moreHorizontal),
                                      QStringLiteral("Bookmark actions"), QSize(36, 36));
  more->setObjectName(QStringLiteral("bookmark-actions"));
  connect(more, &QAbstractButton::clicked, this, [this, bookmark] { showEntrySheet(bookmark); });
  browser::PageRow::Content content;
  content.url = bookmark.url;
  content.title = displayTitle(bookmark);
  content.onTap = [this, url = bookmark.url] { closeLibraryPage(this, url); };
  content.onLongPress = [this, bookmark] { showEntrySheet(bookmark); };
  content.trailing = more;
  auto* row = new browser::PageRow(favicons_.get(), isDarkTheme(this), std::move(content));
  return new SwipeToDelete(
      row,
      [this, id = bookmark.id] {
        saveOrTell(bookmarks_->deleteBookmark(id), messages_, QStringLiteral("Removing a bookmark"));
        return true;
      },
      this);
}

void BookmarksPage::showEntrySheet(const Bookmark& bookmark) {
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
         if (self)
           saveOrTell(self->bookmarks_->deleteBookmark(id), self->messages_,
                      QStringLiteral("Removing a bookmark"));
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
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void BookmarksPage::openBookmarkDialog(std::optional<Bookmark> editing) {
  auto* dialog = new AddBookmarkDialog(std::move(editing), this);
  foundation::spawn(runDialog(this, dialog, bookmarks_, messages_), QStringLiteral("Bookmark dialog"));
}

void BookmarksPage::copyLink(const Bookmark& bookmark) {
  clipboard_->setText(bookmark.url);
  messages_->queue().dismissCurrent();
  messages_->queue().show(kLinkCopied, design::MessageQueue::kLong);
}

void BookmarksPage::share(const Bookmark& bookmark) {
  foundation::spawn(shareLink(shareSheet_, bookmark.url, displayTitle(bookmark), messages_),
                    QStringLiteral("Sharing a bookmark"));
}

}  // namespace varnel::pages
