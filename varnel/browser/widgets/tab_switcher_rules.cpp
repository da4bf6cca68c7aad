#include "varnel/browser/widgets/tab_switcher_rules.h"

#include "foundation/url.h"
#include "varnel/browser/url_cleaner.h"

#include <algorithm>
#include <cmath>

namespace varnel::browser {

int TabSwitcherRules::columns(int windowWidth) {
  if (windowWidth < 360) return 1;
  return std::clamp(windowWidth / 260, 2, 4);
}

QList<BrowserTab> TabSwitcherRules::shownTabs(const QList<BrowserTab>& tabs, const QString& query) {
  if (query.isEmpty()) return tabs;
  const QString needle = query.toLower();
  QList<BrowserTab> shown;
  for (const BrowserTab& tab : tabs) {
    if (tab.title.toLower().contains(needle) || tab.url.toLower().contains(needle)) shown.append(tab);
  }
  return shown;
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
  QString host = url->host();
  const qsizetype www = host.indexOf(QStringLiteral("www."));
  if (www >= 0) host.remove(www, 4);
  return host;
}

QString TabSwitcherRules::askLabel(int selected) {
  if (selected == 0) return QStringLiteral("Select tabs to ask AI");
  return QStringLiteral("\u2726 Ask AI (%1 %2)")
      .arg(selected)
      .arg(selected == 1 ? QStringLiteral("tab") : QStringLiteral("tabs"));
}

bool TabSwitcherRules::swipeCloses(double distance, double cardWidth) {
  return cardWidth > 0 && std::abs(distance) >= kSwipeFraction * cardWidth;
}

}  // namespace varnel::browser
