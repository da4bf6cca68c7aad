/*
 * Works out which tabs the switcher shows, what their cards say and where they sit, from its
 * arguments alone and without keeping state. shownTabs() feeds cardLooks(), and shape() yields the
 * measures that cardRect(), gridSize() and cardsWithin() all take. Those three must agree on
 * margins and gaps, or cards would be built for the wrong rows.
 */
#include "varnel/browser/widgets/tab_switcher_rules.h"

#include "foundation/url.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/url_cleaner.h"

#include <algorithm>
#include <cmath>

namespace varnel::browser {

// A width of 400 divides to 1 and is raised to 2, 800 gives 3, and 2000 divides to 7 and is held
// at 4.
int TabSwitcherRules::columns(int windowWidth) {
  if (windowWidth < 360) return 1;
  return std::clamp(windowWidth / 260, 2, 4);
}

QList<BrowserTab> TabSwitcherRules::shownTabs(const QList<BrowserTab>& tabs, const QString& query) {
  if (query.isEmpty()) return tabs;
  const QString needle = query.toLower();
  QList<BrowserTab> shown;
  shown.reserve(tabs.size());
  for (const BrowserTab& tab : tabs) {
    if (tab.title.toLower().contains(needle) || tab.url.toLower().contains(needle)) shown.append(tab);
  }
  return shown;
}

QList<TabSwitcherCardLook> TabSwitcherRules::cardLooks(const TabManagerState& state, const QString& query,
                                                       bool selecting) {
  const QList<BrowserTab> shown = shownTabs(state.tabs, query);
  QList<TabSwitcherCardLook> looks;
  looks.reserve(shown.size());
  for (const BrowserTab& tab : shown) {
    TabSwitcherCardLook look{tab, state.activeTabId == tab.tabId, std::nullopt};
    // Outside picking the value stays unset, which a card treats differently from false.
    if (selecting) look.selectedForAi = state.contextSelectedTabIds.contains(tab.tabId);
    looks.append(std::move(look));
  }
  return looks;
}

// Compares the tab fields that a card draws or its callbacks use. A card that starts to show
// another field needs it added here, or it would keep showing the old value.
bool TabSwitcherRules::sameLook(const TabSwitcherCardLook& a, const TabSwitcherCardLook& b) {
  return a.tab.tabId == b.tab.tabId && a.tab.title == b.tab.title && a.tab.url == b.tab.url &&
         a.tab.isPrivate == b.tab.isPrivate && a.active == b.active && a.selectedForAi == b.selectedForAi;
}

QString TabSwitcherRules::cardTitle(const BrowserTab& tab) {
  if (tab.isPrivate) return QStringLiteral("Private tab");
  const QString title = UrlCleaner::historyTitle(tab.title, tab.url);
  return title.isEmpty() ? QStringLiteral("New Tab") : title;
}

QString TabSwitcherRules::cardSubtitle(const BrowserTab& tab) {
  if (tab.isPrivate) return QStringLiteral("Not recorded in history");
  const std::optional<QUrl> url = foundation::parseUrl(tab.url);
  if (!url || tab.url.isEmpty()) return QStringLiteral("Home");
  return foundation::shownHost(*url);
}

QString TabSwitcherRules::askLabel(int selected) {
  if (selected == 0) return QStringLiteral("Select tabs to ask AI");
  return QStringLiteral("\u2726 Ask AI (%1 %2)")
      .arg(selected)
      .arg(selected == 1 ? QStringLiteral("tab") : QStringLiteral("tabs"));
}

bool TabSwitcherRules::swipeCloses(double distance, double cardWidth) {
  // Without the width check, a card of no width would have a limit of zero and any distance would
  // close it.
  return cardWidth > 0 && std::abs(distance) >= kSwipeFraction * cardWidth;
}

// The window's width picks the columns, while the sheet's width is what they divide. With both at
// 800 and a 15 px scroll bar there are 3 columns: 800 - 15 - 32 - 28 = 725, so cards are 241 wide
// and 273 high, both rounded down.
TabSwitcherShape TabSwitcherRules::shape(int windowWidth, int sheetWidth, int scrollBarWidth) {
  TabSwitcherShape shape;
  shape.columns = columns(windowWidth);
  const int available = std::max(0, sheetWidth - scrollBarWidth - 2 * kSide - kGap * (shape.columns - 1));
  shape.cardWidth = std::max(120, available / shape.columns);
  shape.cardHeight = static_cast<int>(shape.cardWidth / 0.88);
  return shape;
}

QRect TabSwitcherRules::cardRect(const TabSwitcherShape& shape, qsizetype index) {
  const int row = static_cast<int>(index / shape.columns);
  const int column = static_cast<int>(index % shape.columns);
  return {kSide + column * (shape.cardWidth + kGap), kTop + row * (shape.cardHeight + kGap), shape.cardWidth,
          shape.cardHeight};
}

QSize TabSwitcherRules::gridSize(const TabSwitcherShape& shape, qsizetype count) {
  if (count <= 0) return {0, 0};
  // Rounds up so that a partly filled last row counts: 7 cards in 3 columns need 3 rows.
  const int rows = static_cast<int>((count + shape.columns - 1) / shape.columns);
  return {2 * kSide + shape.columns * shape.cardWidth + (shape.columns - 1) * kGap,
          kTop + rows * shape.cardHeight + (rows - 1) * kGap + kBottom};
}

std::pair<qsizetype, qsizetype> TabSwitcherRules::cardsWithin(const TabSwitcherShape& shape, qsizetype count,
                                                              int top, int bottom) {
  const int stride = shape.cardHeight + kGap;
  if (count <= 0 || bottom <= top || stride <= 0) return {0, 0};
  // A row reaches in when it ends below `top` and starts above `bottom`.
  const int pastTop = top - kTop - shape.cardHeight;
  // Negative values are handled apart because integer division rounds towards zero, and adding 1
  // would then skip row 0. With 273 px cards and top 300, pastTop is 19, so the first row is 1;
  // row 0 ended at 281.
  const qsizetype firstRow = pastTop < 0 ? 0 : pastTop / stride + 1;
  const int beforeBottom = bottom - kTop;
  // Rounds up to include a row that has barely begun. With a stride of 287 and bottom 900, (892 +
  // 286) / 287 gives 4, so rows 1 to 3 are in view from top 300: cards 3 up to but not including
  // 12 in three columns.
  const qsizetype endRow = beforeBottom <= 0 ? 0 : (beforeBottom + stride - 1) / stride;
  const qsizetype first = std::min(count, firstRow * shape.columns);
  const qsizetype end = std::min(count, endRow * shape.columns);
  return {first, std::max(first, end)};
}

}  // namespace varnel::browser
