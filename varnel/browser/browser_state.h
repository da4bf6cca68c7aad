#pragma once

#include "varnel/browser/tab_manager.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::browser {

// The browser page's own bookkeeping that is not a widget: which tabs keep a live page, which were
// sent home, the closed regular tabs for reopening, and the back requests in flight. The rules that
// decide them are pure, so they are tested without a window.
class BrowserState {
 public:
  static inline const QString kHomeUrl = QStringLiteral("varnel://home");
  static inline const QString kSearchUrl = QStringLiteral("varnel://search");

  // Empty or the home address.
  static bool isHome(const QString& url);
  static bool isInternal(const QString& url) { return url.startsWith(QStringLiteral("varnel://")); }
  static bool isSearchRedirect(const QString& url) { return url.startsWith(kSearchUrl); }

  // Adds the active tab when it shows a web address and drops the tabs that are gone; the order is the
  // order in which tabs first became live.
  void updateLiveTabs(const TabManagerState& tabs);
  const QStringList& liveTabIds() const { return liveTabIds_; }
  bool isLive(const QString& tabId) const { return liveTabIds_.contains(tabId); }

  QSet<QString>& tabsAtHome() { return tabsAtHome_; }
  const QSet<QString>& tabsAtHome() const { return tabsAtHome_; }
  QSet<QString>& pendingBackTabs() { return pendingBackTabs_; }

  // A closing tab is remembered for reopening only when it has an address and is not private.
  void rememberClosed(const BrowserTab& tab);
  // The newest remembered address, taken off the list.
  std::optional<QString> takeClosed();
  const QStringList& closedTabUrls() const { return closedTabUrls_; }
  // The title of a reopened tab: the address's host, or "Restored" when the address does not parse.
  static QString restoredTitle(const QString& url);

  // Forgets the per-tab marks of a closed tab.
  void forget(const QString& tabId);

  // The tab that Ctrl+Tab (step 1) or Ctrl+Shift+Tab (step -1) activates, wrapping around; none without
  // an active tab or with fewer than two tabs.
  static std::optional<QString> cycledTab(const TabManagerState& tabs, int step);
  // Ctrl+1 to Ctrl+8 pick that position when it exists; Ctrl+9 the last tab.
  static std::optional<QString> tabAtShortcut(const TabManagerState& tabs, int digit);

  // The page script that searches the page for `query`: the query goes in as a JSON string literal, so
  // quotes, backslashes and line breaks reach the page unchanged.
  static QString findScript(const QString& query, bool forward);

  // The assistant side panel's width: at least 340 logical pixels and at most 46 % of the window.
  static double clampPanelWidth(double width, double windowWidth);

 private:
  QStringList liveTabIds_;
  QSet<QString> tabsAtHome_;
  QSet<QString> pendingBackTabs_;
  QStringList closedTabUrls_;
};

}  // namespace varnel::browser
