#include "varnel/browser/agent_tools/agent_host_observation.h"

#include "foundation/time.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/download_notifier.h"

namespace varnel::browser {

namespace {

using foundation::Json;

Json sharedTabs(const AgentToolHost& host, const TabManagerState& tabs, const BrowserTab& task,
                bool researchOnly, bool shareBrowsing) {
  Json list = Json::array();
  for (const BrowserTab& candidate : tabs.tabs) {
    if (static_cast<int>(list.size()) >= AgentHostObservation::kListLimit) break;
    if (!host.canShareAiTab(task, candidate)) continue;
    const bool selected =
        !researchOnly && shareBrowsing && tabs.contextSelectedTabIds.contains(candidate.tabId);
    if (candidate.tabId != task.tabId && !selected) continue;
    list.push_back({{"id", foundation::jsonString(candidate.tabId)},
                    {"title", foundation::jsonString(candidate.title)},
                    {"url", foundation::jsonString(candidate.url)}});
  }
  return list;
}

Json downloadsOf(const QList<DownloadItem>& items, bool isPrivate) {
  Json list = Json::array();
  for (const DownloadItem& item : items) {
    if (static_cast<int>(list.size()) >= AgentHostObservation::kListLimit) break;
    if (item.isPrivate != isPrivate) continue;
    list.push_back({{"id", foundation::jsonString(item.id)},
                    {"name", foundation::jsonString(item.fileName)},
                    {"status", foundation::jsonString(downloadStatusName(item.status))},
                    {"bytes", item.bytesReceived}});
  }
  return list;
}

}  // namespace

QCoro::Task<Json> AgentHostObservation::build(AgentToolHost& host, foundation::ProviderContainer& container,
                                              BrowserTab tab) {
  const PrivacySettings privacy = container.read(app::privacySettingsProvider)->state();
  const bool researchOnly = host.agentResearchOnly();
  Json observation = Json::object();
  observation["currentTime"] = foundation::jsonString(foundation::Time::now().toUtc().toIso8601());
  observation["tabs"] = sharedTabs(host, container.read(tabManagerProvider)->state(), tab, researchOnly,
                                   privacy.shareBrowsingContext);
  if (!researchOnly && privacy.shareBrowsingContext) {
    observation["downloads"] =
        downloadsOf(container.read(services::downloadProvider)->state(), tab.isPrivate);
  }
  co_return observation;
}

}  // namespace varnel::browser
