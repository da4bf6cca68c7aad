#pragma once

#include "foundation/async/timer_source.h"
#include "foundation/http/http_client.h"
#include "varnel/services/automation_runner_types.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/page_observation.h"
#include "varnel/services/public_address.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace varnel::services {

struct BrowserAutomationRunnerOptions {
  using Observe = std::function<QCoro::Task<PageObservation>(AutomationRef<AutomationWatch> watch)>;
  using Notify = std::function<QCoro::Task<>(AutomationNotification notification)>;
  using RunResearch = std::function<QCoro::Task<AutomationResearchResult>(
      AutomationRef<AutomationResearchTask> claimed, std::function<bool()> isCurrent)>;

  // Reads a watched page; without it the runner fetches the page itself.
  Observe observe{};
  Notify notify{};
  RunResearch runResearch{};
  // Whether the browser can give the agent to a research task now.
  std::function<bool()> canRunResearch{};
  // Whether a notice would be seen now. While it says no, due watches and reminders wait for a later
  // pass, so nothing is announced, or marked as announced, where the user cannot see it.
  std::function<bool()> canNotify{};
  // Whether a lasting notice (a due reminder, a failed research task) would be on screen at once. While
  // one waits for the user, due reminders stay unshown and unmarked in the store and failures stay untold,
  // until `showWaiting` is called once it is gone.
  std::function<bool()> lastingFree{};
  // Bounds each observation, notification and workflow step.
  std::chrono::milliseconds timeout = std::chrono::seconds(15);
  foundation::async::TimerSource* timers = nullptr;
  HostResolver resolver{};
  // Hosts the background fetch may read although they resolve to a local address (test servers).
  QStringList localHostsAllowed{};
};

// Runs the saved automations. Once a minute while started it checks the watches that are due, shows
// the reminders that are due and starts the research tasks that are due, telling the user why one failed;
// reminders and failures are lasting notices, shown one at a time. On request it checks one
// watch at once or runs a saved workflow step by step. It keeps no records: every result goes back to
// the store, and only over the record it was computed for. `stop` raises the run generation, so work
// in flight drops its result at its next wait.
//
// Make it with std::make_shared: passes and checks in flight keep it alive until they end.
class BrowserAutomationRunner : public std::enable_shared_from_this<BrowserAutomationRunner> {
 public:
  using StepExecutor = std::function<QCoro::Task<AutomationWorkflowStepResult>(AutomationWorkflowStep step)>;

  static constexpr std::chrono::seconds kTick{60};
  static constexpr std::chrono::seconds kResearchBound{300};
  // What a watch whose stored address is no page address says instead of being checked.
  static constexpr char kUnusableAddress[] = "This watch has no valid page address, so it cannot be checked.";

  BrowserAutomationRunner(std::shared_ptr<BrowserAutomationStore> store,
                          BrowserAutomationRunnerOptions options = {});
  ~BrowserAutomationRunner();

  void start();
  void stop();
  void dispose();
  bool isTicking() const { return tick_ != nullptr; }

  // One pass over what is due. A pass already running makes this return at once, unless a stop
  // left it behind: that one ends at its next step and no longer holds back the pass of a restart.
  QCoro::Task<> runDue();
  // Shows the next lasting notice that waits: a due reminder, else a research failure not told yet.
  QCoro::Task<> showWaiting();
  // Checks one watch now; the watch as stored afterwards, or null for an unknown id. A watch whose
  // stored address is not a page address cannot be checked or saved: it comes back with the reason as
  // its error, and the user is told once.
  QCoro::Task<AutomationRef<AutomationWatch>> checkWatch(QString id);
  // The bounded HTTP read of a watched page.
  QCoro::Task<PageObservation> fetchObservation(AutomationRef<AutomationWatch> watch);
  // Runs the workflow from its checkpoint; the workflow as stored when the run ends, or null.
  QCoro::Task<AutomationRef<AutomationWorkflow>> runWorkflow(QString id, StepExecutor executor);

  // The sentence a failure leaves on a watch, reminder or workflow.
  static QString errorText(std::exception_ptr failure);

 private:
  void scheduleTick();
  QCoro::Task<> scheduledRun();
  bool outdated(quint64 generation) const;
  bool noticesSeen() const;
  bool lastingSeen() const;
  foundation::async::TimerSource& timers() const;

  // Both return false when the pass must end (a stop or dispose while a notice was shown).
  QCoro::Task<bool> deliverDueReminders(foundation::Time passTime, quint64 generation);
  QCoro::Task<bool> deliverReminder(AutomationRef<AutomationReminder> reminder, foundation::Time passTime,
                                    quint64 generation);
  QCoro::Task<AutomationRef<AutomationWatch>> checkClaimedWatch(AutomationRef<AutomationWatch> watch);
  QCoro::Task<AutomationRef<AutomationWatch>> refuseAddress(AutomationRef<AutomationWatch> watch);
  QCoro::Task<PageObservation> observe(AutomationRef<AutomationWatch> watch);
  QCoro::Task<> checkAddress(const QUrl& url, const QString& refusal);

  QCoro::Task<> runDueResearch(quint64 generation);
  QCoro::Task<> attemptResearch(AutomationRef<AutomationResearchTask> task, quint64 generation);
  bool researchCurrent(const QString& token, const QString& taskId, quint64 generation) const;
  QCoro::Task<> failResearch(AutomationRef<AutomationResearchTask> task, QString message);
  QCoro::Task<> tellResearchFailures(quint64 generation);
  // False when it could not be shown: the failure stays noted for a later pass.
  QCoro::Task<bool> tellResearchFailure(BrowserAutomationStore::UntoldFailure failure);

  QCoro::Task<AutomationRef<AutomationWorkflow>> runClaimedWorkflow(QString id, StepExecutor executor,
                                                                    quint64 generation);
  QCoro::Task<AutomationRef<AutomationWorkflow>> pauseWorkflow(AutomationRef<AutomationWorkflow> workflow);
  // Writes `next` over `expected`; the stored workflow when the write did not happen.
  QCoro::Task<AutomationRef<AutomationWorkflow>> writeWorkflow(AutomationRef<AutomationWorkflow> expected,
                                                               AutomationWorkflow next,
                                                               bool* written = nullptr);

  std::shared_ptr<BrowserAutomationStore> store_;
  BrowserAutomationRunnerOptions options_;
  std::unique_ptr<foundation::http::HttpClient> http_;
  std::unique_ptr<foundation::async::TimerHandle> tick_;
  bool disposed_ = false;
  // The generation of the pass under way.
  std::optional<quint64> runningPass_;
  quint64 generation_ = 0;
  QSet<QString> checking_;
  // Reminders between their notice and their mark in the store.
  QSet<QString> delivering_;
  // Research tasks whose failure is being told.
  QSet<QString> telling_;
  // Watches with an unusable address that the user was told about.
  QSet<QString> toldUnusable_;
  QSet<QString> runningWorkflows_;
  // Research attempts under way by claim token: the claimed record and whether it is still active.
  QHash<QString, AutomationRef<AutomationResearchTask>> attempts_;
  QSet<QString> activeAttempts_;
};

}  // namespace varnel::services
