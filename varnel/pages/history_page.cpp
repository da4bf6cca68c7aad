/*
 * Shows the stored history as a searchable list and keeps it in step with the history notifier.
 * Each new state goes through setEntries, which copies the entries and rebuilds the search index,
 * and then through rebuildList, which filters by the current query and creates the rows anew; a
 * changed query goes straight to rebuildList. Removing and clearing work the other way: they ask
 * the notifier to change the data and leave the list alone until the subscription reports a new
 * state. Rows and sheets keep copies of what they need from an entry, because the stored list can
 * be replaced while they are in use.
 */
#include "varnel/pages/history_page.h"

#include "foundation/async/spawn.h"
#include "varnel/app/history_notifier.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/browser/widgets/page_kit/page_row.h"
#include "varnel/browser/widgets/page_kit/varnel_search_field.h"
#include "varnel/browser/widgets/page_kit/varnel_section_header.h"
#include "varnel/pages/confirm_dialog.h"
#include "varnel/pages/entry_sheet.h"
#include "varnel/pages/history_day_groups.h"
#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_page_support.h"
#include "varnel/pages/page_info_dialog.h"
#include "varnel/pages/swipe_to_delete.h"
#include "varnel/services/favicon_cache.h"
#include "varnel_design/kit/icon_button.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

using browser::UrlCleaner;

// The row, the sheet, the info dialog and the search index share this title, so the words shown
// for an entry are among the texts that a search looks through.
QString displayTitle(const HistoryEntry& entry) { return UrlCleaner::historyTitle(entry.title, entry.url); }

QString whenVisited(const HistoryEntry& entry) {
  return UrlCleaner::clockTime(entry.visitedAt) + QStringLiteral(", ") +
         UrlCleaner::dayGroup(entry.visitedAt);
}

// A failed removal or clearing leaves the list as it was; the page says nothing.
QCoro::Task<void> quietly(QCoro::Task<void> change) {
  try {
    co_await std::move(change);
  } catch (const std::exception& error) {
    qWarning() << "History was not changed:" << error.what();
  }
}

// The page is held weakly and the notifier by shared ownership, so waiting for the answer neither
// keeps the page alive nor risks losing the notifier.
QCoro::Task<void> clearAfterQuestion(QPointer<HistoryPage> page,
                                     std::shared_ptr<app::HistoryNotifier> history) {
  const bool confirmed = co_await askToConfirm(
      QPointer<QWidget>(page.data()),
      {QStringLiteral("clear-history-dialog"), QStringLiteral("Clear history?"),
       QStringLiteral("This removes every history entry. Downloads, bookmarks and your reading list are not "
                      "affected."),
       QStringLiteral("Clear")});
  if (!confirmed) co_return;
  co_await quietly(history->clearAll());
}

}  // namespace

HistoryPage::HistoryPage(foundation::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      history_(container.read(app::historyProvider)),
      favicons_(container.read(services::faviconCacheProvider)),
      frame_(this, QStringLiteral("History"),
             {libraryIcon(LibraryGlyph::sweep), QStringLiteral("Clear history"),
              QStringLiteral("history-clear")}) {
  setObjectName(QStringLiteral("history-page"));
  connect(frame_.action(), &QAbstractButton::clicked, this, &HistoryPage::confirmClear);
  search_ = new browser::VarnelSearchField(
      QStringLiteral("Search history"), [this](const QString& text) { setQuery(text); }, this);
  search_->setObjectName(QStringLiteral("history-search"));
  frame_.addBar(search_);
  emptyState_ = frame_.addEmptyState(libraryIcon(LibraryGlyph::history), QStringLiteral("No history yet"),
                                     QStringLiteral("Pages you visit will appear here."),
                                     QStringLiteral("history-empty"));
  noMatches_ = frame_.addEmptyState(libraryIcon(LibraryGlyph::searchOff), QStringLiteral("No matches"),
                                    QStringLiteral("No history entry matches that search."),
                                    QStringLiteral("history-no-matches"));
  QScrollArea* scroll = scrollingColumn(listColumn_, this);
  scroll->setObjectName(QStringLiteral("history-list"));
  listView_ = frame_.addContent(scroll);

  // The first fill has to wait until here: it ends in rebuildList, which uses the search field,
  // both empty states, the list view and its column. Later states arrive through the listener.
  setEntries(history_->state());
  subscription_ = history_->listen([this](const QList<HistoryEntry>& entries) { setEntries(entries); });
  // The closure holds the notifier instead of the page and reads the addresses when it is called,
  // not now.
  warmSiteIconsSoon(this, favicons_, [history = history_] {
    QStringList urls;
    for (const HistoryEntry& entry : history->state()) urls.append(entry.url);
    return urls;
  });
}

QList<QWidget*> HistoryPage::lines() const {
  QList<QWidget*> shown;
  for (int i = 0; i < listColumn_->count(); ++i) {
    // The spacing and the stretch at the end of the column are layout items without a widget, so
    // they are skipped.
    if (QWidget* widget = listColumn_->itemAt(i)->widget()) shown.append(widget);
  }
  return shown;
}

void HistoryPage::setQuery(const QString& query) {
  query_ = query;
  rebuildList();
}

void HistoryPage::setEntries(const QList<HistoryEntry>& entries) {
  entries_ = entries;
  QList<LibrarySearchIndex::Entry> texts;
  texts.reserve(entries_.size());
  // One set of texts per entry, in the same order, so that a position returned by the index is
  // also a position in entries_. The stored and the displayed title both go in, since they can
  // differ.
  for (const HistoryEntry& entry : entries_) texts.append({entry.title, displayTitle(entry), entry.url});
  index_ = LibrarySearchIndex(texts);
  rebuildList();
}

void HistoryPage::rebuildList() {
  const bool empty = entries_.isEmpty();
  frame_.action()->setVisible(!empty);
  search_->setVisible(!empty);
  // These pointers go first, because the loop below schedules their widgets for deletion.
  rows_.clear();
  while (QLayoutItem* item = listColumn_->takeAt(0)) {
    // The widget's deletion waits for the event loop, as a rebuild may be started by a signal from
    // one of these very rows. takeAt hands over the layout item, and deleting that does not delete
    // the widget, hence the two steps.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (empty) {
    frame_.showContent(emptyState_);
    return;
  }
  // Entries exist at this point, so an empty result means that the query excluded them all, which
  // has a view of its own.
  const QList<int> shown = index_.matches(query_);
  if (shown.isEmpty()) {
    frame_.showContent(noMatches_);
    return;
  }
  for (const HistoryListLine& line : historyListLines(entries_, shown)) {
    if (line.heading) {
      listColumn_->addWidget(new browser::VarnelSectionHeader(*line.heading, this));
      continue;
    }
    SwipeToDelete* row = buildRow(entries_[line.entry]);
    rows_.push_back(row);
    listColumn_->addWidget(row);
  }
  listColumn_->addSpacing(24);
  listColumn_->addStretch(1);
  frame_.showContent(listView_);
}

SwipeToDelete* HistoryPage::buildRow(const HistoryEntry& entry) {
  auto* more = new design::IconButton(libraryIcon(LibraryGlyph::moreHorizontal),
                                      QStringLiteral("Entry details"), QSize(36, 36));
  more->setObjectName(QStringLiteral("history-entry-details"));
  // The entry is captured by value: the reference points into entries_, which the next state
  // replaces.
  connect(more, &QAbstractButton::clicked, this, [this, entry] { showEntrySheet(entry); });
  browser::PageRow::Content content;
  content.url = entry.url;
  content.title = displayTitle(entry);
  content.time = entry.visitedAt;
  content.onTap = [this, url = entry.url] { closeLibraryPage(this, url); };
  content.trailing = more;
  // The row gets a bare pointer to the icon cache, which stays valid through the shared pointer
  // that the page holds.
  return swipeablePageRow(
      favicons_.get(), std::move(content), [this, id = entry.id] { removeEntry(id); }, this);
}

void HistoryPage::removeEntry(const QString& id) {
  foundation::spawn(quietly(history_->deleteEntry(id)), QStringLiteral("Removing a history entry"));
}

void HistoryPage::showEntrySheet(const HistoryEntry& entry) {
  // The sheet's actions run later, when the page may be gone, so each tests this guarded pointer
  // before it touches the page.
  const QPointer<HistoryPage> self = this;
  const QList<EntrySheet::Tile> tiles = {
      {LibraryGlyph::open, QStringLiteral("Open page"),
       [self, url = entry.url] {
         if (self) closeLibraryPage(self, url);
       }},
      {LibraryGlyph::info, QStringLiteral("Page info (full URL)"),
       [self, entry] {
         if (self) self->showPageInfo(entry);
       }},
      {LibraryGlyph::trash, QStringLiteral("Remove from history"),
       [self, id = entry.id] {
         if (self) self->removeEntry(id);
       },
       true},
  };
  // Reads as the address's short form, a dot, then the clock time and the day, separated by a
  // comma.
  const QString subtitle = UrlCleaner::subtitle(entry.url) + QStringLiteral("  ·  ") + whenVisited(entry);
  EntrySheet::open(this, new EntrySheet(favicons_.get(), entry.url, displayTitle(entry), subtitle, tiles));
}

void HistoryPage::showPageInfo(const HistoryEntry& entry) {
  auto* dialog = new PageInfoDialog(
      {{QStringLiteral("Title"), displayTitle(entry)},
       {QStringLiteral("Domain"), UrlCleaner::subtitle(entry.url)},
       {QStringLiteral("Visited"), whenVisited(entry)}},
      entry.url,
      QStringLiteral(
          "VARNEL keeps the URL exactly as the page reported it. Some of its parameters may be tracking, "
          "but removing them can break the page, so the full address is preserved here."),
      this);
  // open() returns at once, so the dialog outlives this call and has to delete itself on closing;
  // otherwise closed dialogs would pile up as children of the page.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

void HistoryPage::confirmClear() {
  foundation::spawn(clearAfterQuestion(this, history_), QStringLiteral("Clearing history"));
}

}  // namespace varnel::pages
