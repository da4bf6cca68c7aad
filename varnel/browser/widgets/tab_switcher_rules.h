#pragma once

#include "varnel_core/browser_tab.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <utility>

namespace varnel::browser {

struct TabManagerState;

// What one card shows: its tab, whether that is the active tab and, while the user picks tabs for the
// assistant, whether it is picked.
struct TabSwitcherCardLook {
  BrowserTab tab;
  bool active = false;
  std::optional<bool> selectedForAi;
};

// How the grid of cards is cut: the columns and the size every card shares.
struct TabSwitcherShape {
  int columns = 1;
  int cardWidth = 0;
  int cardHeight = 0;
};

// What the tab switcher shows, computed apart from its widgets.
class TabSwitcherRules {
 public:
  static constexpr double kSwipeFraction = 0.22;
  static constexpr int kGap = 14;
  static constexpr int kSide = 16;
  static constexpr int kTop = 8;
  static constexpr int kBottom = 80;

  // One column below 360 px, else one per 260 px, from two to four.
  static int columns(int windowWidth);
  // The tabs in strip order whose title or address holds the query, in any letter case.
  static QList<BrowserTab> shownTabs(const QList<BrowserTab>& tabs, const QString& query);
  // The cards for the tabs shown, in their order; picking marks only while `selecting`.
  static QList<TabSwitcherCardLook> cardLooks(const TabManagerState& state, const QString& query,
                                              bool selecting);
  // Whether a card built for `a` still shows `b` as it should.
  static bool sameLook(const TabSwitcherCardLook& a, const TabSwitcherCardLook& b);
  static QString cardTitle(const BrowserTab& tab);
  static QString cardSubtitle(const BrowserTab& tab);
  // "✦ Ask AI (2 tabs)", or the prompt to pick some.
  static QString askLabel(int selected);
  static bool swipeCloses(double distance, double cardWidth);

  // The cards share the sheet's width less its scroll bar, at 0.88 of their height, never narrower than
  // 120 px.
  static TabSwitcherShape shape(int windowWidth, int sheetWidth, int scrollBarWidth);
  // Where the card at `index` sits, row after row.
  static QRect cardRect(const TabSwitcherShape& shape, qsizetype index);
  // The room `count` cards need with the margins around them; none for no card.
  static QSize gridSize(const TabSwitcherShape& shape, qsizetype count);
  // The first index and one past the last of the cards that reach into the rows from `top` to `bottom`
  // (exclusive) of the grid; an empty range when none does.
  static std::pair<qsizetype, qsizetype> cardsWithin(const TabSwitcherShape& shape, qsizetype count, int top,
                                                     int bottom);
};

}  // namespace varnel::browser
