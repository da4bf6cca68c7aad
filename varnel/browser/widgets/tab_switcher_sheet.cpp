/*
 * Lays out the tab switcher around the card grid and turns presses into calls on the tab manager
 * or the sheet's own callbacks. The manager's state is the source of truth: actions change it, the
 * listener calls rebuild(), and header, grid and bottom button are filled again from it. The sheet
 * itself keeps just the view's state, namely the search text, whether the search is open and
 * whether tabs are being picked. Changes to the query or the width refresh the grid alone.
 */
#include "varnel/browser/widgets/tab_switcher_sheet.h"

#include "varnel/browser/page/page_task.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/tab_switcher_card.h"
#include "varnel/browser/widgets/tab_switcher_grid.h"
#include "varnel/browser/widgets/tab_switcher_rules.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace varnel::browser {

TabSwitcherSheet::TabSwitcherSheet(TabManagerPtr tabs, QWidget* parent)
    : QWidget(parent),
      tabs_(std::move(tabs)),
      title_(new QLabel(this)),
      searchButton_(new QToolButton(this)),
      selectButton_(new QToolButton(this)),
      options_(new QToolButton(this)),
      search_(new QLineEdit(this)),
      scroll_(new QScrollArea(this)),
      bottom_(new FilledButton(QString(), this)) {
  setObjectName(QStringLiteral("tab-switcher"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setContentsMargins(TabSwitcherRules::kSide, 4, TabSwitcherRules::kSide, 8);
  title_->setObjectName(QStringLiteral("tab-switcher-title"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(design::TextScale::font(this, 28, QFont::ExtraBold));
  header->addWidget(title_, 1);
  // Flat header buttons, the glyphs at a size the eye finds; the options open their menu on a click.
  for (QToolButton* button : {searchButton_, selectButton_, options_}) button->setAutoRaise(true);
  searchButton_->setFont(design::TextScale::font(this, 20, QFont::Normal));
  options_->setFont(design::TextScale::font(this, 20, QFont::Bold));
  options_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
  selectButton_->setFont(design::TextScale::font(this, 14, QFont::DemiBold));
  searchButton_->setObjectName(QStringLiteral("tab-switcher-search"));
  connect(searchButton_, &QToolButton::clicked, this, &TabSwitcherSheet::toggleSearch);
  header->addWidget(searchButton_);
  selectButton_->setObjectName(QStringLiteral("tab-switcher-select"));
  selectButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(selectButton_, &QToolButton::clicked, this, &TabSwitcherSheet::toggleSelecting);
  header->addWidget(selectButton_);
  options_->setObjectName(QStringLiteral("tab-switcher-options"));
  options_->setText(QStringLiteral("\u22EE"));
  options_->setToolTip(QStringLiteral("Tab options"));
  options_->setAccessibleName(QStringLiteral("Tab options"));
  options_->setPopupMode(QToolButton::InstantPopup);
  auto* optionsMenu = new QMenu(options_);
  design::applyMenuLook(optionsMenu, this);
  QAction* closeAll =
      optionsMenu->addAction(QStringLiteral("Close all tabs"), this, &TabSwitcherSheet::closeAllTabs);
  closeAll->setObjectName(QStringLiteral("close_all"));
  options_->setMenu(optionsMenu);
  header->addWidget(options_);
  column->addLayout(header);

  search_->setObjectName(QStringLiteral("tab-switcher-search-field"));
  search_->setPlaceholderText(QStringLiteral("Search open tabs..."));
  design::useKitTextMenu(search_);
  search_->setClearButtonEnabled(false);
  search_->hide();
  connect(search_, &QLineEdit::textChanged, this, &TabSwitcherSheet::setQuery);
  auto* searchRow = new QHBoxLayout();
  searchRow->setContentsMargins(TabSwitcherRules::kSide, 0, TabSwitcherRules::kSide, 8);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);

  scroll_->setObjectName(QStringLiteral("tab-switcher-grid"));
  // Stretches the grid to fill the view when its cards need less room, so the "No open tabs" label
  // is centred in the whole area. Once the cards need more, the grid's minimum size takes over and
  // it scrolls.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The grid decides when a card is needed and calls back here to have it made, so the grid knows
  // nothing of the tab manager.
  grid_ = new TabSwitcherGrid(
      scroll_, [this](const TabSwitcherCardLook& look, QWidget* parent) { return makeCard(look, parent); });
  column->addWidget(scroll_, 1);

  bottom_->setObjectName(QStringLiteral("tab-switcher-bottom"));
  bottom_->setMinimumHeight(48);
  connect(bottom_, &QAbstractButton::clicked, this, &TabSwitcherSheet::pressBottom);
  auto* bottomRow = new QHBoxLayout();
  bottomRow->setContentsMargins(TabSwitcherRules::kSide, 8, TabSwitcherRules::kSide, 12);
  bottomRow->addWidget(bottom_);
  column->addLayout(bottomRow);

  // Listening starts after the widgets and the grid exist, because rebuild() uses them all. The
  // direct call then fills the sheet for the first time.
  subscription_ = tabs_->listen([this](const TabManagerState&) { rebuild(); });
  rebuild();
}

QString TabSwitcherSheet::headerText() const { return title_->text(); }

QAbstractButton* TabSwitcherSheet::bottomButton() const { return bottom_; }

QList<TabSwitcherCard*> TabSwitcherSheet::cards() const { return grid_->cards(); }

void TabSwitcherSheet::toggleSearch() {
  searchOpen_ = !searchOpen_;
  search_->setVisible(searchOpen_);
  if (searchOpen_) {
    search_->setFocus(Qt::OtherFocusReason);
  } else {
    // Closing the search shows every tab again.
    search_->clear();
    query_.clear();
  }
  // Clearing the field already refreshes the grid through setQuery() if there was text. The full
  // rebuild is needed for the search button, whose glyph and tooltip depend on searchOpen_.
  rebuild();
}

// Turning picking on or off changes the look of the shown cards, so the grid replaces them with
// ones carrying the circle or the close button. The picks live in the tab manager and are not
// cleared here.
void TabSwitcherSheet::toggleSelecting() {
  selecting_ = !selecting_;
  rebuild();
}

// Neither the header's count nor the bottom button depends on the query, so the grid is all that
// needs refreshing.
void TabSwitcherSheet::setQuery(const QString& query) {
  if (query_ == query) return;
  query_ = query;
  rebuildGrid();
}

// Each close is on the strip before its list is stored, so all of them go at once and share the writes
// on their way, instead of each waiting for the disk before the next.
void TabSwitcherSheet::closeAllTabs() {
  // The list is copied before the new tab is asked for, so that tab is not among those closed.
  // With A and B open, a new tab C is requested first, then A and B are closed and C remains. The
  // copy also keeps the loop valid while the strip changes.
  const QList<BrowserTab> before = tabs_->state().tabs;
  startPageTask(tabs_->createTab(), "Closing all tabs");
  for (const BrowserTab& tab : before) startPageTask(tabs_->closeTab(tab.tabId), "Closing all tabs");
}

// A change in height alone is left to the grid, which watches its viewport and builds the cards
// that come into view.
void TabSwitcherSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The cards share the sheet's width: a new width lays them out anew.
  if (event->size().width() != event->oldSize().width()) rebuildGrid();
}

void TabSwitcherSheet::rebuild() {
  rebuildHeader();
  rebuildGrid();
  rebuildBottom();
}

void TabSwitcherSheet::rebuildHeader() {
  const TabManagerState& s = tabs_->state();
  // Counts all open tabs, even while a search hides some of them.
  title_->setText(QStringLiteral("Tabs (%1)").arg(s.tabs.size()));
  searchButton_->setText(searchOpen_ ? QStringLiteral("\u2715") : QStringLiteral("\u2315"));
  const QString searchTip = searchOpen_ ? QStringLiteral("Close tab search") : QStringLiteral("Search tabs");
  searchButton_->setToolTip(searchTip);
  searchButton_->setAccessibleName(searchTip);
  selectButton_->setText(selecting_ ? QStringLiteral("\u2713 Done") : QStringLiteral("\u2726 Select AI"));
  options_->setVisible(!s.tabs.isEmpty());
}

void TabSwitcherSheet::rebuildGrid() {
  const TabManagerState& s = tabs_->state();
  const TabSwitcherShape shape =
      TabSwitcherRules::shape(window()->width(), width(), scroll_->verticalScrollBar()->sizeHint().width());
  columns_ = shape.columns;
  grid_->setCards(s.tabs, TabSwitcherRules::cardLooks(s, query_, selecting_), shape);
}

// Wires a card to its tab by id instead of by position, so the callbacks stay right when tabs are
// reordered or filtered. Activating depends on the sheet's mode and captures the sheet; closing
// and duplicating need just the tab manager and the captured tab data.
TabSwitcherCard* TabSwitcherSheet::makeCard(const TabSwitcherCardLook& look, QWidget* parent) {
  const QString id = look.tab.tabId;
  const TabManagerPtr tabs = tabs_;
  TabSwitcherCardCallbacks callbacks;
  callbacks.activate = [this, id] {
    if (selecting_) {
      // The present pick is read at the moment of the click and its opposite is passed on.
      tabs_->toggleContextTab(id, !tabs_->state().contextSelectedTabIds.contains(id));
      return;
    }
    tabs_->switchTab(id);
    // This is the sheet's own callback, which closes the switcher, and not the card's
    // `callbacks.close` set below, which closes the tab.
    if (callbacks_.close) callbacks_.close();
  };
  callbacks.close = [tabs, id] { startPageTask(tabs->closeTab(id), "Closing a tab"); };
  // The tab is copied when the card is built. It stays current because the grid replaces a card
  // whose title, address or privacy has changed.
  callbacks.duplicate = [tabs, tab = look.tab] {
    NewTab copy;
    copy.url = tab.url;
    // A private copy gets the neutral title, so the page's real title is not passed along.
    copy.title = tab.isPrivate ? QStringLiteral("Private tab") : tab.title;
    copy.isPrivate = tab.isPrivate;
    startPageTask(tabs->createTab(copy), "Duplicating a tab");
  };
  return new TabSwitcherCard(look, std::move(callbacks), parent);
}

void TabSwitcherSheet::rebuildBottom() {
  const TabManagerState& s = tabs_->state();
  if (selecting_) {
    const int selected = static_cast<int>(s.contextSelectedTabIds.size());
    bottom_->setText(TabSwitcherRules::askLabel(selected));
    // With nothing picked the button shows the prompt to select tabs and cannot be pressed, so
    // pressBottom() is not reached by a click without a pick.
    bottom_->setEnabled(selected > 0);
  } else {
    bottom_->setText(QStringLiteral("+ New Tab"));
    bottom_->setEnabled(true);
  }
}

// The button has two jobs that must match the label set in rebuildBottom(). While picking it
// closes the switcher and then asks; otherwise it opens a tab and then closes the switcher.
void TabSwitcherSheet::pressBottom() {
  if (selecting_) {
    if (callbacks_.close) callbacks_.close();
    if (callbacks_.ask) callbacks_.ask();
    return;
  }
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  NewTab tab;
  // A new tab follows the active one: private if that is private, and normal if it is not or if no
  // tab is active.
  tab.isPrivate = active && active->isPrivate;
  startPageTask(tabs_->createTab(tab), "Opening a tab");
  if (callbacks_.close) callbacks_.close();
}

}  // namespace varnel::browser
