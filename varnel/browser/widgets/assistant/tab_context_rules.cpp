/*
 * Derives the tab selector's wording from the open tabs and the chosen ids, and the address line
 * under a tab's title, without keeping any state.
 */
#include "varnel/browser/widgets/assistant/tab_context_rules.h"

#include "foundation/url.h"

namespace varnel::browser {

TabContextSummary tabContextSummary(const TabManagerState& tabs) {
  TabContextSummary summary;
  summary.tabCount = static_cast<int>(tabs.tabs.size());
  // Counting over the open tabs leaves out chosen ids that no longer belong to one.
  for (const BrowserTab& tab : tabs.tabs) {
    if (tabs.contextSelectedTabIds.contains(tab.tabId)) ++summary.selectedCount;
  }
  const int n = summary.tabCount;
  const int s = summary.selectedCount;
  // Without n >= 1, zero tabs would count as all selected. With 1 of 3 chosen, the status is "1 of
  // 3 tabs selected" and the footer starts "1 tab will".
  summary.allSelected = n >= 1 && s == n;
  summary.status = s == 0                ? QStringLiteral("No tabs selected")
                   : summary.allSelected ? QStringLiteral("All tabs selected")
                                         : QStringLiteral("%1 of %2 tabs selected").arg(s).arg(n);
  summary.action = summary.allSelected ? QStringLiteral("Clear all") : QStringLiteral("Select all");
  summary.footer = s == 0 ? QStringLiteral("Active tab will be used as AI context")
                          : QStringLiteral("%1 %2 will be used as AI context")
                                .arg(s)
                                .arg(s == 1 ? QStringLiteral("tab") : QStringLiteral("tabs"));
  return summary;
}

QString tabContextSubtitle(const QString& url) {
  if (url.isEmpty()) return QStringLiteral("New Tab");
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  if (!parsed || parsed->host().isEmpty()) return url;
  const QString host = foundation::shownHost(*parsed);
  const QString path = parsed->path();
  // Only host and path are shown; a query or fragment is left out.
  return path.isEmpty() || path == QStringLiteral("/") ? host : host + path;
}

}  // namespace varnel::browser
