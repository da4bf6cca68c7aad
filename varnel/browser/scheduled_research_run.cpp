/*
 * Runs one scheduled research task unattended in a tab of its own and returns the agent's summary
 * with its sources. run checks consent, that the browser is idle and the start address before it
 * opens anything, then waits for the page, starts the agent and polls it until it stops. Each wait
 * hands control back to the browser, where the user may stop the task or close things, so
 * checkCurrent is repeated after the waits. Once the tab exists, success and failure both pass
 * through the same cleanup before run returns or throws.
 */
#include "varnel/browser/scheduled_research_run.h"

#include "foundation/async/sleep.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/url.h"
#include "varnel/agent/agent_page.h"
#include "varnel/browser/document_property_script.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel/services/public_address.h"
#include "varnel/services/research_sources.h"

namespace varnel::browser {

namespace {

[[noreturn]] void fail(const char* message) { throw foundation::StateError(QString::fromUtf8(message)); }

// Throws rather than returning a flag, so a stopped run leaves from wherever it stands. The host
// is asked first; isCurrent is not called once it is gone.
void checkCurrent(const ResearchRunHost& host, const std::function<bool()>& isCurrent) {
  if (!host.mounted() || !isCurrent()) fail("Scheduled research was stopped or changed.");
}

// False while no task id is known, so a run that never started its agent cannot take another task
// for its own.
bool isResearchTask(const AgentState& agent, const std::optional<QString>& taskId) {
  return taskId && agent.currentTask && agent.currentTask->id == *taskId;
}

// What the agent's finished run gives: its trimmed summary with the addresses it cites, or the failure
// its last log line names.
services::AutomationResearchResult outcome(const AgentState& agent, const std::optional<QString>& taskId) {
  const QString summary = agent.completionSummary.value_or(QString()).trimmed();
  // All three are needed: a summary left by another task, or one from a run that did not succeed,
  // must not be returned as this task's result.
  if (isResearchTask(agent, taskId) && agent.completedSuccessfully && !summary.isEmpty()) {
    return {summary, services::researchSources(summary)};
  }
  if (!agent.activityLog.isEmpty()) throw foundation::StateError(agent.activityLog.last());
  fail("Research did not finish. Review the task and retry.");
}

// Holds the host only by reference across its waits; run's shared pointer keeps it alive, so this
// must be awaited from there and not detached.
QCoro::Task<> waitForPage(ResearchRunHost& host, const std::function<bool()>& isCurrent, const QString& tabId,
                          foundation::async::TimerSource& timers) {
  const foundation::Time deadline = foundation::currentClock().now() + ScheduledResearchRun::kPageLoad;
  while (true) {
    if (foundation::currentClock().now() > deadline) fail("The research page did not load in time.");
    checkCurrent(host, isCurrent);
    const std::optional<BrowserTab> active = host.activeTab();
    if (!active || active->tabId != tabId) fail("The research tab changed before it could start.");
    // A tab that is not loading may still have no live view to ask, so both are required before
    // the script is sent, and the document itself has the last word.
    if (!active->isLoading && host.hasLiveView(tabId)) {
      const foundation::Json state = agent::AgentPage::decodeResult(
          co_await host.evaluateJsOnTab(tabId, documentPropertyScript(QStringLiteral("readyState"))));
      checkCurrent(host, isCurrent);
      // "interactive" is enough: the document is parsed by then, though images and the like may
      // still be loading.
      if (state == "complete" || state == "interactive") co_return;
    }
    co_await foundation::async::sleep(ScheduledResearchRun::kPoll, timers);
  }
}

}  // namespace

QCoro::Task<services::AutomationResearchResult> ScheduledResearchRun::run(
    std::shared_ptr<ResearchRunHost> host, services::AutomationRef<services::AutomationResearchTask> task,
    std::function<bool()> isCurrent, foundation::async::TimerSource& timers) {
  checkCurrent(*host, isCurrent);
  const PrivacySettings privacy = host->privacy();
  // The consent version must be exactly 1, so consent to any other version is refused like none at
  // all.
  if (!privacy.cloudAiEnabled || !privacy.sharePageContext || privacy.aiConsentVersion != 1) {
    fail("Enable AI and page context sharing before running scheduled research.");
  }
  const std::optional<BrowserTab> active = host->activeTab();
  // Having no active tab is fine; only a private one is refused.
  if (host->agent().isRunning || host->aiBusy() || (active && active->isPrivate)) {
    fail("Research needs an idle regular browser tab. Retry when ready.");
  }
  const QString start = task->url ? *task->url : host->searchAddress(task->request);
  const std::optional<QUrl> startUrl = NavigationPolicy::webUri(start);
  if (!startUrl) fail("Research needs a valid public webpage.");
  if (task->url) {
    // The agent runs unattended here, so as for page checks the start page must not be on the user's own
    // network or machine. A name with no address now is refused in the form's words for it, which the user
    // can act on (a typo, the connection).
    // Named: GCC 12 destroys a temporary passed to a coroutine twice.
    services::HostResolver resolve = [host](QString name) { return host->addressesOf(std::move(name)); };
    const std::optional<QString> refusal = co_await services::startPageRefusal(start, std::move(resolve));
    // Comes before the refusal is raised, so a task stopped during the lookup is reported as
    // stopped and not as having a bad address.
    checkCurrent(*host, isCurrent);
    if (refusal) throw foundation::StateError(*refusal);
  } else if (!services::olvekCloudAdmitsPage(*startUrl)) {
    // The search page is the browser's own choice, public but for the cloud's own on this machine.
    throw foundation::StateError(services::kUntrustedCloudListener);
  }
  // Outside the try block: if no tab could be created, the error leaves directly and the cleanup
  // is skipped.
  const QString tabId = co_await host->createResearchTab(start, task->title);
  std::optional<QString> taskId;
  // Keeps the error until the cleanup is done, so that the stop, the reset and the closing steps
  // are written once for both outcomes.
  std::exception_ptr failure;
  std::optional<services::AutomationResearchResult> result;
  try {
    checkCurrent(*host, isCurrent);
    co_await waitForPage(*host, isCurrent, tabId, timers);
    checkCurrent(*host, isCurrent);
    taskId = co_await host->startResearchAgent(task->request);
    if (!taskId) fail("The research task could not start. Review AI settings and retry.");
    // Counted from the agent's start, so a slow page load does not shorten its time.
    const foundation::Time deadline = foundation::currentClock().now() + kAgentRun;
    while (host->agent().isRunning) {
      checkCurrent(*host, isCurrent);
      // The user may start a task of their own meanwhile. The cleanup below makes the same test
      // and so leaves that task running.
      if (!isResearchTask(host->agent(), taskId)) fail("Another browser task replaced the research.");
      if (foundation::currentClock().now() > deadline) fail("Scheduled research exceeded its time limit.");
      co_await foundation::async::sleep(kPoll, timers);
    }
    checkCurrent(*host, isCurrent);
    // Inside the try block because outcome throws when the run gave no usable summary, and the tab
    // must be cleaned up then too.
    result = outcome(host->agent(), taskId);
  } catch (...) {
    failure = std::current_exception();
  }
  // With the host unmounted, neither the agent nor the tabs are touched.
  if (host->mounted()) {
    const AgentState agent = host->agent();
    if (isResearchTask(agent, taskId)) {
      // Still running here means the run was given up early, for example at its time limit.
      if (agent.isRunning) host->stopAgentTask();
      host->clearResearchOnly();
    }
    // Not tied to the agent's task, so it also runs when the page never loaded or the agent never
    // started.
    host->endResearchTabs();
  }
  if (failure) std::rethrow_exception(failure);
  // Set whenever there is no failure, since the try block ends by assigning it.
  co_return *result;
}

}  // namespace varnel::browser
