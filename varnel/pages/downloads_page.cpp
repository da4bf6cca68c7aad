/*
 * Shows the downloads with their search, category chips, folder and clearing menu. Changes of the
 * downloads, the tabs, the folder, the query or the category all end in refresh, which computes a
 * fresh DownloadsView and hands it to relayout. Row widgets are kept by download id, so a change
 * that leaves the ids and their order alone updates rows in place without moving them. Work that
 * waits for the user or the disk runs in the coroutines at the top, which hold shared or guarded
 * pointers because the page may close meanwhile.
 */
#include "varnel/pages/downloads_page.h"

#include "foundation/async/spawn.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/download_row.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/browser/widgets/page_kit/varnel_empty_state.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/browser/widgets/page_kit/wrapping_row.h"
#include "varnel/pages/confirm_dialog.h"
#include "varnel/pages/download_folder_check.h"
#include "varnel/pages/download_location_dialog.h"
#include "varnel/pages/kept_files_notice.h"
#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_page_support.h"
#include "varnel/services/download_notifier.h"
#include "varnel_core/format_bytes.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// Passes false where clearWithFiles passes true, so the files stay on disk, and asks nothing
// first. The coroutine shares ownership of the notifier, so the clearing does not depend on the
// page staying open.
QCoro::Task<void> clearHistory(std::shared_ptr<services::DownloadNotifier> downloads) {
  co_await downloads->clearAll(false, true);
}

QCoro::Task<void> clearWithFiles(QPointer<DownloadsPage> page,
                                 std::shared_ptr<services::DownloadNotifier> downloads) {
  const bool confirmed = co_await askToConfirm(
      QPointer<QWidget>(page.data()),
      {QStringLiteral("delete-downloaded-files-dialog"), QStringLiteral("Delete downloaded files?"),
       QStringLiteral("This removes the download entries and deletes the files from disk. This action cannot "
                      "be undone."),
       QStringLiteral("Delete All")});
  // Also false when the page went away while the question was open, so nothing is deleted without
  // a clear yes.
  if (!confirmed) co_return;
  const services::KeptFiles kept = co_await downloads->clearAll(true, true);
  // The page is needed only for telling the result. Once confirmed, the clearing runs to its end
  // even if the page closes.
  if (!page) co_return;
  if (const std::optional<QString> notice = keptFilesNotice(kept)) {
    page->messages()->queue().show(*notice, design::MessageQueue::kLong);
  }
}

// Stores the folder once the check took it; otherwise the dialog stays and says why.
QCoro::Task<void> saveLocation(QPointer<DownloadLocationDialog> dialog,
                               std::shared_ptr<app::DownloadLocationNotifier> location,
                               std::shared_ptr<FolderChooser> chooser) {
  // Read before the wait, so the folder stored below is the one that was checked, even if the user
  // edits the field in the meantime.
  const QString folder = dialog->chosenFolder();
  const std::optional<QString> usable = co_await checkDownloadFolder(folder, std::move(chooser));
  // The user may have cancelled during the check; the folder is then not stored.
  if (!dialog) co_return;
  if (!usable) {
    dialog->refuse(kDownloadFolderRefused);
    co_return;
  }
  // Not awaited, so the dialog closes without waiting for the setting to be stored.
  foundation::spawn(location->setLocation(folder), QStringLiteral("Saving the download folder"));
  dialog->confirm();
}

QCoro::Task<void> askForLocation(QPointer<DownloadLocationDialog> dialog,
                                 std::shared_ptr<app::DownloadLocationNotifier> location,
                                 std::shared_ptr<FolderChooser> chooser) {
  // Connected before the dialog opens, and once for its whole life: each press of Save starts a
  // new check. With the dialog as context, the connection ends together with it.
  QObject::connect(dialog, &DownloadLocationDialog::saveRequested, dialog, [dialog, location, chooser] {
    foundation::spawn(saveLocation(dialog, location, chooser),
                      QStringLiteral("Checking the download folder"));
  });
  // Resumes only when the dialog really closes, through confirm or by cancelling. A refused folder
  // keeps it waiting here.
  co_await design::openDialog(dialog);
  if (dialog) dialog->deleteLater();
}

QLabel* sectionHeading(const QString& text, QWidget* parent) {
  QLabel* label = browser::page_kit::plainLabel(text, 12, QFont::Bold, parent);
  browser::page_kit::setMuted(label);
  return label;
}

}  // namespace

DownloadsPage::DownloadsPage(foundation::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      downloads_(container.read(services::downloadProvider)),
      tabs_(container.read(browser::tabManagerProvider)),
      location_(container.read(app::downloadLocationProvider)) {
  setObjectName(QStringLiteral("downloads-page"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  options_ = new design::IconButton(libraryIcon(LibraryGlyph::moreVertical),
                                    QStringLiteral("Download options"), QSize(40, 40));
  options_->setObjectName(QStringLiteral("downloads-options"));
  connect(options_, &QAbstractButton::clicked, this, [this] {
    QMenu* menu = optionsMenu();
    // Each click builds a new menu, so each one has to delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    design::popUpBeside(menu, options_);
  });
  // Made without a tip because refresh sets it from the current folder.
  folder_ = new design::IconButton(libraryIcon(LibraryGlyph::folder), QString(), QSize(40, 40));
  folder_->setObjectName(QStringLiteral("downloads-folder"));
  connect(folder_, &QAbstractButton::clicked, this, &DownloadsPage::showLocationDialog);
  column->addWidget(new browser::VarnelPageHeader(QStringLiteral("Downloads"), {options_, folder_}, this));

  content_ = new QStackedLayout;
  empty_ = new browser::VarnelEmptyState(
      libraryIcon(LibraryGlyph::download), QStringLiteral("No downloads yet"),
      QStringLiteral("Files you download while browsing will appear here."), this);
  empty_->setObjectName(QStringLiteral("downloads-empty"));
  // Filled in by scrollingColumn with the column inside the scroll area, to which the parts below
  // are added.
  QVBoxLayout* list = nullptr;
  QScrollArea* scroll = scrollingColumn(list, this);
  scroll->setObjectName(QStringLiteral("downloads-list"));
  list->setContentsMargins(16, 8, 16, 0);
  list->setSpacing(10);
  listView_ = scroll;

  auto* summary = new QWidget(scroll->widget());
  summary->setObjectName(QStringLiteral("downloads-summary"));
  auto* summaryRow = new QHBoxLayout(summary);
  summaryRow->setContentsMargins(14, 12, 14, 12);
  summaryRow->addWidget(
      new browser::PaintedIcon(libraryIcon(LibraryGlyph::chart), 22, std::nullopt, summary));
  count_ = browser::page_kit::plainLabel(QString(), 14, QFont::DemiBold, summary);
  count_->setObjectName(QStringLiteral("downloads-count"));
  summaryRow->addWidget(count_, 1);
  bytes_ = browser::page_kit::plainLabel(QString(), 14, QFont::Normal, summary);
  bytes_->setObjectName(QStringLiteral("downloads-total"));
  summaryRow->addWidget(bytes_);
  list->addWidget(summary);

  search_ = new QLineEdit(scroll->widget());
  search_->setObjectName(QStringLiteral("downloads-search"));
  search_->setPlaceholderText(QStringLiteral("Search downloaded files..."));
  search_->setClearButtonEnabled(true);
  // Fires for text set by code as well as for typing, so the rows keep in step with the field.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text;
    refresh();
  });
  list->addWidget(search_);

  // The chips go on in the next line where a narrow window has no room for all of them.
  auto* chips = new browser::page_kit::WrappingRow(8);
  for (const QString& category : DownloadsView::kCategories) {
    auto* chip = new QPushButton(category, scroll->widget());
    chip->setObjectName(QStringLiteral("downloads-category"));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    // A click toggles a checkable button by itself, so clicking the chosen chip would uncheck it;
    // selectCategory sets every chip again and leaves just the chosen one checked.
    connect(chip, &QPushButton::clicked, this, [this, category] { selectCategory(category); });
    chips_.insert(category, chip);
    chips->addWidget(chip);
  }
  list->addLayout(chips);

  activeHeader_ = new QWidget(scroll->widget());
  auto* activeLine = new QHBoxLayout(activeHeader_);
  activeLine->setContentsMargins(0, 8, 0, 0);
  activeLine->addWidget(sectionHeading(QStringLiteral("ACTIVE TRANSFERS"), activeHeader_));
  activeBadge_ = browser::page_kit::plainLabel(QString(), 11, QFont::Bold, activeHeader_);
  activeBadge_->setObjectName(QStringLiteral("downloads-active-count"));
  activeLine->addWidget(activeBadge_);
  activeLine->addStretch(1);
  list->addWidget(activeHeader_);
  activeRows_ = new QVBoxLayout;
  activeRows_->setSpacing(6);
  list->addLayout(activeRows_);
  historyHeader_ = sectionHeading(QString(), scroll->widget());
  historyHeader_->setObjectName(QStringLiteral("downloads-history-heading"));
  list->addWidget(historyHeader_);
  historyRows_ = new QVBoxLayout;
  historyRows_->setSpacing(6);
  list->addLayout(historyRows_);
  noMatches_ = new browser::VarnelEmptyState(
      libraryIcon(LibraryGlyph::searchOff), QStringLiteral("No matching downloads"),
      QStringLiteral("Try changing your search or category filter."), scroll->widget());
  noMatches_->setObjectName(QStringLiteral("downloads-no-matches"));
  list->addWidget(noMatches_);
  list->addSpacing(36);
  list->addStretch(1);

  content_->addWidget(empty_);
  content_->addWidget(listView_);
  column->addLayout(content_, 1);

  // Marks the starting category's chip and does the first refresh. It needs the widgets built
  // above, and comes before the subscriptions so that a listener finds the page already filled.
  selectCategory(category_);
  downloadsSubscription_ = downloads_->listen([this](const QList<DownloadItem>&) { refresh(); });
  tabsSubscription_ = tabs_->listen([this](const browser::TabManagerState&) { refresh(); });
  locationSubscription_ = location_->listen([this](const QString&) { refresh(); });
  // Over the page, so what its rows and its clearing tell shows here rather than behind it.
  messages_ = new design::MessageBar(this);
}

QWidget* DownloadsPage::currentContent() const { return content_->currentWidget(); }

void DownloadsPage::selectCategory(const QString& category) {
  category_ = category;
  for (auto it = chips_.begin(); it != chips_.end(); ++it) {
    it.value()->setChecked(it.key() == category_);
    it.value()->setFont(
        design::TextScale::font(this, 13, it.key() == category_ ? QFont::Bold : QFont::Normal));
  }
  refresh();
}

// Recomputes everything from the current state instead of applying single changes, so it may be
// called at any time and for any reason once the widgets exist.
void DownloadsPage::refresh() {
  folder_->setToolTip(design::plainToolTip(QStringLiteral("Location: ") + location_->state()));
  // Having no active tab counts as not private.
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  const DownloadsView view =
      DownloadsView::of(downloads_->state(), active && active->isPrivate, category_, query_);
  options_->setVisible(!view.visible.isEmpty());
  // Decides only between the empty page and the list. If there are visible downloads but the
  // view's active and history lists are both empty, the list stays and relayout shows the
  // no-matches notice in it, with the search field still at hand.
  if (view.visible.isEmpty()) {
    content_->setCurrentWidget(empty_);
  } else {
    content_->setCurrentWidget(listView_);
  }
  count_->setText(QStringLiteral("%1 downloads").arg(view.visible.size()));
  bytes_->setText(formatBytes(view.totalBytes));
  relayout(view);
}

// Gives the row already kept for this id, or makes one. An existing row is given the item only
// when its JSON form differs, which spares unchanged rows an update on every refresh. A new row
// has no parent until relayout adds it to a layout.
browser::DownloadRow* DownloadsPage::rowFor(const DownloadItem& item) {
  browser::DownloadRow* row = rows_.value(item.id);
  if (!row) {
    row = new browser::DownloadRow(container_, item, false);
    rows_.insert(item.id, row);
  } else if (row->item().toJson() != item.toJson()) {
    row->setItem(item);
  }
  return row;
}

// Brings the rows in line with the view, moving widgets only when the ids or their order changed.
// With a active and b, c in history, progress on a stops at the early return; when a finishes and
// history becomes a, b, c, the layouts are rebuilt with the same three widgets.
void DownloadsPage::relayout(const DownloadsView& view) {
  Layout next;
  for (const DownloadItem& item : view.active) next.active.append(item.id);
  for (const DownloadItem& item : view.history) next.history.append(item.id);
  QList<browser::DownloadRow*> order;
  // Has to run before the early return, since rowFor is also what passes new progress to the
  // existing rows.
  for (const DownloadItem& item : view.active) order.append(rowFor(item));
  for (const DownloadItem& item : view.history) order.append(rowFor(item));
  // laidOut_ lets the first call through: an empty view equals the initial layout_, and without
  // the flag the headings and the notice would never get their first visibility.
  if (laidOut_ && next == layout_) return;
  laidOut_ = true;
  layout_ = next;
  order_ = order;
  // Deletes the layout items only. The row widgets live on, still owned by their parent, and are
  // added again below.
  for (QVBoxLayout* rows : {activeRows_, historyRows_}) {
    while (QLayoutItem* item = rows->takeAt(0)) delete item;
  }
  // Drops rows that are no longer shown, including those merely filtered out, which are built anew
  // when they return. deleteLater lets a row finish if its own event led here, and erase gives the
  // next iterator, so the loop must not advance as well.
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (!order.contains(it.value())) {
      it.value()->deleteLater();
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  // order holds the active rows first, then the history. With two active and three past downloads,
  // indexes 0 and 1 go to the active rows and 2 to 4 to the history.
  for (int i = 0; i < order.size(); ++i) {
    (i < next.active.size() ? activeRows_ : historyRows_)->addWidget(order[i]);
    // Only after addWidget has given the row a parent; shown without one, it would open as a
    // window of its own.
    order[i]->show();
  }
  activeHeader_->setVisible(!next.active.isEmpty());
  activeBadge_->setText(QString::number(next.active.size()));
  historyHeader_->setVisible(!next.history.isEmpty());
  // With nothing active, the history is the whole list and is headed accordingly.
  historyHeader_->setText(next.active.isEmpty() ? QStringLiteral("ALL DOWNLOADS")
                                                : QStringLiteral("HISTORY"));
  noMatches_->setVisible(next.history.isEmpty() && next.active.isEmpty());
}

QMenu* DownloadsPage::optionsMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("downloads-menu"));
  design::applyMenuLook(menu, this);
  // Captures the notifier alone, as clearing the history neither asks nor reports anything on the
  // page. The other entry does both and so passes the page along.
  menu->addAction(QStringLiteral("Clear download history"), this, [downloads = downloads_] {
    foundation::spawn(clearHistory(downloads), QStringLiteral("Clearing download history"));
  });
  menu->addAction(QStringLiteral("Clear history and delete files"), this, [this] {
    foundation::spawn(clearWithFiles(this, downloads_), QStringLiteral("Deleting downloaded files"));
  });
  return menu;
}

void DownloadsPage::showLocationDialog() {
  // Starts from the stored folder. The coroutine deletes the dialog after it closes, so it needs
  // no delete-on-close attribute.
  auto* dialog = new DownloadLocationDialog(location_->state(), this);
  foundation::spawn(askForLocation(dialog, location_, container_.read(folderChooserProvider)),
                    QStringLiteral("Download location dialog"));
}

}  // namespace varnel::pages
