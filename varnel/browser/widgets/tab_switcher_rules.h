#pragma once

#include "varnel_core/browser_tab.h"

#include <QList>
#include <QString>

namespace varnel::browser {

// What the tab switcher shows, computed apart from its widgets.
class TabSwitcherRules {
 public:
  static constexpr double kSwipeFraction = 0.22;

  // One column below 360 px, else one per 260 px, from two to four.
  static int columns(int windowWidth);
  // The tabs in strip order whose title or address holds the query, in any letter case.
  static QList<BrowserTab> shownTabs(const QList<BrowserTab>& tabs, const QString& query);
  static QString cardTitle(const BrowserTab& tab);
  static QString cardSubtitle(const BrowserTab& tab);
  // "✦ Ask AI (2 tabs)", or the prompt to pick some.
  static QString askLabel(int selected);
  static bool swipeCloses(double distance, double cardWidth);
};

}  // namespace varnel::browser
