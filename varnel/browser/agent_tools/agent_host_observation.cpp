/*
 * Builds the JSON record of browser state that accompanies an agent's page observation. The build
 * coroutine works out which parts the run may see, loads the automation store if that part is
 * allowed, and only then reads tabs and downloads, so both are as they stand after the wait. The
 * helpers above it each turn one kind of state into a capped list with a few chosen fields, and
 * addAutomations writes its lists straight into the record. A part that is not allowed leaves its
 * keys out.
 */
#include "varnel/browser/agent_tools/agent_host_observation.h"

#include "foundation/time.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/download_notifier.h"

namespace varnel::browser {

namespace {

using foundation::Json;

// The host's sharing check applies to every candidate, the task's own tab included. Past it, the
// task tab needs nothing more, while another tab must be selected as context, with browsing shared
// and the run not limited to research. A research-only run with three selected tabs therefore
// lists the task tab at most.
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
    // The limit counts entries kept, not items looked at: for a regular tab, 25 private downloads
    // followed by 3 regular ones still give those 3.
    if (static_cast<int>(list.size()) >= AgentHostObservation::kListLimit) break;
    // The match works both ways: a regular task never learns of private downloads, and a private
    // task sees only private ones.
    if (item.isPrivate != isPrivate) continue;
    list.push_back({{"id", foundation::jsonString(item.id)},
                    {"name", foundation::jsonString(item.fileName)},
                    {"status", foundation::jsonString(downloadStatusName(item.status))},
                    {"bytes", item.bytesReceived}});
  }
  return list;
}

// The first records of a store list, each as `entry` summarises it.
template <typename Record, typename Entry>
Json firstOf(const services::AutomationRecords<Record>& records, Entry entry) {
  // Starting from an array makes an empty store list come out as an empty list under its key.
  Json list = Json::array();
  for (const services::AutomationRef<Record>& record : records) {
    if (static_cast<int>(list.size()) >= AgentHostObservation::kListLimit) break;
    list.push_back(entry(*record));
  }
  return list;
}

Json status(services::AutomationStatus value) {
  return foundation::jsonString(services::automationStatusName(value));
}

// Names, statuses and times of the user's automations: never a field value, snippet text, selector,
// research request or handoff tab.
void addAutomations(Json& observation, const services::BrowserAutomationStore& store) {
  using namespace services;
  observation["profiles"] = firstOf(store.profiles(), [](const AutomationProfile& profile) {
    return foundation::jsonString(profile.name);
  });
  observation["drafts"] = firstOf(store.drafts(), [](const AutomationFormDraft& draft) {
    return Json{{"name", foundation::jsonString(draft.name)}, {"url", foundation::jsonString(draft.url)}};
  });
  observation["snippets"] = firstOf(store.snippets(), [](const AutomationSnippet& snippet) {
    return foundation::jsonString(snippet.name);
  });
  observation["workflows"] = firstOf(store.workflows(), [](const AutomationWorkflow& workflow) {
    return Json{{"name", foundation::jsonString(workflow.name)}, {"status", status(workflow.status)}};
  });
  // A watch that has no last value yet keeps its "value" key, filled with a default Json.
  observation["watches"] = firstOf(store.watches(), [](const AutomationWatch& watch) {
    return Json{{"name", foundation::jsonString(watch.name)},
                {"status", status(watch.status)},
                {"value", watch.lastValue ? foundation::jsonString(*watch.lastValue) : Json()}};
  });
  observation["reminders"] = firstOf(store.reminders(), [](const AutomationReminder& reminder) {
    return Json{{"title", foundation::jsonString(reminder.title)},
                {"when", foundation::jsonString(reminder.dueAt.toIso8601())},
                {"status", status(reminder.status)}};
  });
  observation["researchTasks"] = firstOf(store.researchTasks(), [](const AutomationResearchTask& task) {
    return Json{{"id", foundation::jsonString(task.id)},
                {"title", foundation::jsonString(task.title)},
                {"when", foundation::jsonString(task.dueAt.toIso8601())},
                {"status", status(task.status)}};
  });
  observation["handoffs"] = firstOf(store.handoffs(), [](const AutomationHandoff& handoff) {
    return foundation::jsonString(handoff.name);
  });
}

}  // namespace

QCoro::Task<Json> AgentHostObservation::build(AgentToolHost& host, foundation::ProviderContainer& container,
                                              foundation::async::LifetimeToken alive, BrowserTab tab) {
  // Held across the wait below, so the switch can be read a second time once the store has loaded.
  const std::shared_ptr<app::PrivacySettingsNotifier> settings = container.read(app::privacySettingsProvider);
  const PrivacySettings privacy = settings->state();
  const bool researchOnly = host.agentResearchOnly();
  const bool automations = !researchOnly && !tab.isPrivate;
  // A null store stands for "no automations": a research-only run or a private tab neither loads
  // the store nor reaches addAutomations.
  const std::shared_ptr<services::BrowserAutomationStore> store =
      automations ? container.read(services::browserAutomationStoreProvider) : nullptr;
  if (store) {
    co_await store->load();
    // The task may have ended while the coroutine was suspended. This check must come before host
    // and container are used again, since both are plain references that the coroutine does not
    // keep alive.
    AgentToolErrors::ensureAlive(alive);
  }
  Json observation = Json::object();
  observation["currentTime"] = foundation::jsonString(foundation::Time::now().toUtc().toIso8601());
  observation["tabs"] = sharedTabs(host, container.read(tabManagerProvider)->state(), tab, researchOnly,
                                   privacy.shareBrowsingContext);
  // "tabs" is set in every record, but "downloads" exists only when this holds, so a reader must
  // allow for the missing key.
  if (!researchOnly && privacy.shareBrowsingContext) {
    observation["downloads"] =
        downloadsOf(container.read(services::downloadProvider)->state(), tab.isPrivate);
  }
  // Read again after the load: sharing turned off meanwhile keeps the automations out.
  if (store && settings->state().shareBrowsingContext) addAutomations(observation, *store);
  co_return observation;
}

}  // namespace varnel::browser
