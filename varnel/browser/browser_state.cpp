/*
 * Keeps marks by tab id and the addresses of closed tabs, next to stateless helpers for shortcuts,
 * titles, page search and panel width. updateLiveTabs brings the live list in line with the tab
 * manager's state, while forget clears one tab's marks and leaves the closed addresses alone.
 */
#include "varnel/browser/browser_state.h"

#include <nlohmann/json.hpp>
#include "foundation/json.h"
#include "foundation/url.h"

#include <algorithm>
#include "varnel/browser/navigation_policy.h"

namespace varnel::browser {

bool BrowserState::isHome(const QString& url) { return url.isEmpty() || url == kHomeUrl; }

void BrowserState::updateLiveTabs(const TabManagerState& tabs) {
  if (const std::optional<BrowserTab> active = tabs.activeTab()) {
    // The address matters only for joining: a tab already listed stays live when it later shows an
    // internal page.
    if (!liveTabIds_.contains(active->tabId) && NavigationPolicy::webUri(active->url)) {
      liveTabIds_.append(active->tabId);
    }
  }
  liveTabIds_.removeIf([&tabs](const QString& id) { return tabs.indexOf(id) < 0; });
}

void BrowserState::rememberClosed(const BrowserTab& tab) {
  if (!tab.url.isEmpty() && !tab.isPrivate) closedTabUrls_.append(tab.url);
}

std::optional<QString> BrowserState::takeClosed() {
  if (closedTabUrls_.isEmpty()) return std::nullopt;
  return closedTabUrls_.takeLast();
}

QString BrowserState::restoredTitle(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  const QString host = parsed ? foundation::urlHost(*parsed) : QString();
  return host.isEmpty() ? QStringLiteral("Restored") : host;
}

void BrowserState::forget(const QString& tabId) {
  tabsAtHome_.remove(tabId);
  pendingBackTabs_.remove(tabId);
  liveTabIds_.removeAll(tabId);
}

std::optional<QString> BrowserState::cycledTab(const TabManagerState& tabs, int step) {
  if (!tabs.activeTabId || tabs.tabs.size() < 2) return std::nullopt;
  const qsizetype at = tabs.indexOf(*tabs.activeTabId);
  if (at < 0) return std::nullopt;
  const qsizetype count = tabs.tabs.size();
  // The remainder of a negative number is negative in C++, hence the added count: with 3 tabs, at
  // 0 and step -1, -1 + 3 gives index 2.
  return tabs.tabs.at(((at + step) % count + count) % count).tabId;
}

std::optional<QString> BrowserState::tabAtShortcut(const TabManagerState& tabs, int digit) {
  if (tabs.tabs.isEmpty() || digit < 1 || digit > 9) return std::nullopt;
  // Comes before the size check, so 9 picks the last tab even when there are only three.
  if (digit == 9) return tabs.tabs.last().tabId;
  if (digit > tabs.tabs.size()) return std::nullopt;
  return tabs.tabs.at(digit - 1).tabId;
}

QString BrowserState::findScript(const QString& query, bool forward) {
  const QString literal = QString::fromStdString(foundation::jsonString(query).dump());
  // The third argument of window.find means backwards, so forward passes false; the true after it
  // wraps the search around.
  return QStringLiteral("window.find(") + literal + QStringLiteral(", false, ") +
         (forward ? QStringLiteral("false") : QStringLiteral("true")) +
         QStringLiteral(", true, false, false, false)");
}

double BrowserState::clampPanelWidth(double width, double windowWidth) {
  // The minimum wins in a narrow window: at 600 wide the cap is 276, yet the result is 340.
  return std::max(340.0, std::min(width, windowWidth * 0.46));
}

}  // namespace varnel::browser
