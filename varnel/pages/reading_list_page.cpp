/*
 * Shows the reading list as two tabs, still to read and read, with a swipeable row and an options
 * menu per item. The page keeps the latest items and the chosen tab, and a change in either goes
 * through rebuild, which redraws labels, rows and empty states together. Actions never edit the
 * rows themselves: they call the notifier, whose listener brings the new items back through
 * setItems. Opening an item marks it read and closes the page with the item's address.
 */
#include "varnel/pages/reading_list_page.h"

#include "foundation/async/spawn.h"
#include "varnel/app/reading_list_notifier.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/browser/widgets/page_kit/page_row.h"
#include "varnel/pages/confirm_dialog.h"
#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_page_support.h"
#include "varnel/pages/reading_list_view.h"
#include "varnel/pages/swipe_to_delete.h"
#include "varnel/services/favicon_cache.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"
#include "varnel_platform/share_sheet.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

using browser::UrlCleaner;

// Rows and the share sheet both take their title from here, so an item is shared under the name
// the list shows.
QString displayTitle(const ReadingListItem& item) { return UrlCleaner::historyTitle(item.title, item.url); }

// Clears the list only after a confirmed question. The coroutine owns a reference to the notifier
// and needs nothing from the page once the answer is in, so the page may be gone by then.
QCoro::Task<void> clearAfterQuestion(QPointer<ReadingListPage> page,
                                     std::shared_ptr<app::ReadingListNotifier> readingList,
                                     QPointer<design::MessageBar> messages) {
  const bool confirmed = co_await askToConfirm(
      QPointer<QWidget>(page.data()),
      {QStringLiteral("clear-reading-list-dialog"), QStringLiteral("Clear reading list?"),
       QStringLiteral("This removes every saved page. Your bookmarks are not affected."),
       QStringLiteral("Clear")});
  if (!confirmed) co_return;
  saveOrTell(readingList->clearAll(), messages, QStringLiteral("Clearing the reading list"));
}

// The two tabs are independent checkable buttons, not an exclusive group; rebuild keeps exactly
// one of them checked.
QPushButton* filterTab(QWidget* parent) {
  auto* tab = new QPushButton(parent);
  tab->setCheckable(true);
  tab->setFlat(true);
  tab->setCursor(Qt::PointingHandCursor);
  tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return tab;
}

}  // namespace

ReadingListPage::ReadingListPage(foundation::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      readingList_(container.read(app::readingListProvider)),
      favicons_(container.read(services::faviconCacheProvider)),
      shareSheet_(container.read(platform::shareSheetProvider)),
      frame_(this, QStringLiteral("Reading List"),
             {libraryIcon(LibraryGlyph::sweep), QStringLiteral("Clear reading list"),
              QStringLiteral("reading-list-clear")}) {
  setObjectName(QStringLiteral("reading-list-page"));
  connect(frame_.action(), &QAbstractButton::clicked, this, &ReadingListPage::confirmClear);

  filter_ = new QWidget(this);
  filter_->setObjectName(QStringLiteral("reading-list-filter"));
  auto* tabs = new QHBoxLayout(filter_);
  tabs->setContentsMargins(16, 4, 16, 8);
  tabs->setSpacing(4);
  toReadTab_ = filterTab(filter_);
  toReadTab_->setObjectName(QStringLiteral("reading-list-to-read"));
  readTab_ = filterTab(filter_);
  readTab_->setObjectName(QStringLiteral("reading-list-read"));
  tabs->addWidget(toReadTab_, 1);
  tabs->addWidget(readTab_, 1);
  connect(toReadTab_, &QPushButton::clicked, this, [this] { setShowRead(false); });
  connect(readTab_, &QPushButton::clicked, this, [this] { setShowRead(true); });
  frame_.addBar(filter_);

  // Three different empty states: nothing saved at all, nothing on the read tab, and nothing left
  // on the to-read tab. rebuild picks between them.
  emptyList_ =
      frame_.addEmptyState(libraryIcon(LibraryGlyph::article), QStringLiteral("Your reading list is empty"),
                           QStringLiteral("Save pages to read later."), QStringLiteral("reading-list-empty"));
  nothingRead_ = frame_.addEmptyState(libraryIcon(LibraryGlyph::book), QStringLiteral("Nothing read yet"),
                                      QStringLiteral("Pages you mark as read will be collected here."),
                                      QStringLiteral("reading-list-nothing-read"));
  allRead_ = frame_.addEmptyState(libraryIcon(LibraryGlyph::doneAll), QStringLiteral("Nothing left to read"),
                                  QStringLiteral("You have read everything on your list."),
                                  QStringLiteral("reading-list-all-read"));
  QScrollArea* scroll = scrollingColumn(listColumn_, this);
  scroll->setObjectName(QStringLiteral("reading-list-list"));
  listView_ = frame_.addContent(scroll);

  // The first drawing needs the tabs, empty states and list made above, so it comes after them;
  // the listener then covers later changes.
  setItems(readingList_->state());
  subscription_ = readingList_->listen([this](const QList<ReadingListItem>& items) { setItems(items); });
  // The callback reads the notifier's state when it is called, not now, so it gives the addresses
  // saved at that moment. It owns its reference to the notifier and does not touch the page.
  warmSiteIconsSoon(this, favicons_, [readingList = readingList_] {
    QStringList urls;
    for (const ReadingListItem& item : readingList->state()) urls.append(item.url);
    return urls;
  });
}

QWidget* ReadingListPage::currentContent() const { return frame_.shownContent(); }

void ReadingListPage::setItems(const QList<ReadingListItem>& items) {
  // Kept so that switching tabs can redraw without waiting for the notifier.
  items_ = items;
  rebuild();
}

void ReadingListPage::setShowRead(bool showRead) {
  showRead_ = showRead;
  rebuild();
}

// Redraws everything from items_ and showRead_. With three unread items and none read, the read
// tab shows the labels "To read (3)" and "Read", keeps the filter and the clear button visible,
// and displays nothingRead_. Only a wholly empty list hides those controls.
void ReadingListPage::rebuild() {
  const ReadingListView view = ReadingListView::of(items_);
  const bool empty = items_.isEmpty();
  frame_.action()->setVisible(!empty);
  filter_->setVisible(!empty);
  toReadTab_->setText(view.toReadLabel());
  readTab_->setText(view.readLabel());
  // A click on a checkable button toggles it before the handler runs, so pressing the tab already
  // shown would leave it unchecked. Setting both states here puts that right.
  toReadTab_->setChecked(!showRead_);
  readTab_->setChecked(showRead_);
  // The weight follows the checked state, so this has to come after the setChecked calls.
  for (QPushButton* tab : {toReadTab_, readTab_}) {
    tab->setFont(design::TextScale::font(this, 13.5, tab->isChecked() ? QFont::Bold : QFont::Normal));
  }
  // Rows are deleted later, not at once, because a row's tap handler can lead here through setRead
  // and still uses the item stored in it afterwards. Spacing and stretch are layout items without
  // a widget, so only the item is deleted for them.
  rows_.clear();
  while (QLayoutItem* item = listColumn_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // Refers to a list inside the local view, so it is valid only within this call.
  const QList<ReadingListItem>& shown = showRead_ ? view.read : view.unread;
  if (empty) {
    frame_.showContent(emptyList_);
  } else if (shown.isEmpty()) {
    frame_.showContent(showRead_ ? nothingRead_ : allRead_);
  } else {
    for (const ReadingListItem& item : shown) {
      SwipeToDelete* row = buildRow(item);
      rows_.push_back(row);
      listColumn_->addWidget(row);
    }
    listColumn_->addSpacing(24);
    listColumn_->addStretch(1);
    frame_.showContent(listView_);
  }
}

// The callbacks hold a copy of the item, or just its id, as it was when the row was built. A later
// change reaches the screen by building new rows, not by updating this one.
SwipeToDelete* ReadingListPage::buildRow(const ReadingListItem& item) {
  auto* more = new design::IconButton(libraryIcon(LibraryGlyph::moreVertical),
                                      QStringLiteral("Reading list options"), QSize(36, 36));
  more->setObjectName(QStringLiteral("reading-list-options"));
  connect(more, &QAbstractButton::clicked, this, [this, more, item] {
    // A fresh menu is made for each press and frees itself on closing. That attribute is set here
    // and not in optionsMenu, so for other callers the menu lives until they delete it or the page
    // goes.
    QMenu* menu = optionsMenu(item);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    design::popUpBeside(menu, more);
  });
  browser::PageRow::Content content;
  content.url = item.url;
  content.title = displayTitle(item);
  content.note = item.isRead ? QStringLiteral("Read") : UrlCleaner::relativeTimeWithPrefix(item.addedAt);
  content.onTap = [this, item] { open(item); };
  content.trailing = more;
  return swipeablePageRow(
      favicons_.get(), std::move(content),
      [this, id = item.id] {
        saveOrTell(readingList_->remove(id), messages(), QStringLiteral("Removing a reading-list item"));
      },
      this);
}

// The actions hold the page weakly and test it before use. The read entry flips the state captured
// with the item: an unread one offers "Mark as read" and calls setRead with true.
QMenu* ReadingListPage::optionsMenu(const ReadingListItem& item) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("reading-list-menu"));
  design::applyMenuLook(menu, this);
  const QPointer<ReadingListPage> self = this;
  menu->addAction(QStringLiteral("Open page"), this, [self, item] {
    if (self) self->open(item);
  });
  menu->addAction(item.isRead ? QStringLiteral("Mark as unread") : QStringLiteral("Mark as read"), this,
                  [self, item] {
                    if (self) {
                      saveOrTell(self->readingList_->setRead(item.id, !item.isRead), self->messages(),
                                 QStringLiteral("Marking a reading-list item"));
                    }
                  });
  menu->addAction(QStringLiteral("Share link"), this, [self, item] {
    if (self) self->share(item);
  });
  QAction* remove = menu->addAction(QStringLiteral("Remove"), this, [self, id = item.id] {
    if (self)
      saveOrTell(self->readingList_->remove(id), self->messages(),
                 QStringLiteral("Removing a reading-list item"));
  });
  remove->setObjectName(QStringLiteral("reading-list-remove"));
  return menu;
}

// Starts marking the item read before closing the page, without waiting for the result. The item
// is a reference into the caller's callback and is read again after setRead, so that callback must
// survive a rebuild.
void ReadingListPage::open(const ReadingListItem& item) {
  saveOrTell(readingList_->setRead(item.id, true), messages(),
             QStringLiteral("Marking a reading-list item read"));
  closeLibraryPage(this, item.url);
}

void ReadingListPage::share(const ReadingListItem& item) {
  shareLink(shareSheet_, item.url, displayTitle(item), messages());
}

// Returns at once; the question and the clearing run on in the spawned coroutine.
void ReadingListPage::confirmClear() {
  foundation::spawn(clearAfterQuestion(this, readingList_, messages()),
                    QStringLiteral("Clearing the reading list"));
}

}  // namespace varnel::pages
