#pragma once

#include "foundation/async/generation.h"
#include "foundation/async/lifetime.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "foundation/stopwatch.h"
#include "varnel/agent/agent_decision.h"
#include "varnel/agent/agent_lite_service.h"
#include "varnel/agent/agent_planning_context.h"
#include "varnel/agent/agent_task_navigation_evidence.h"
#include "varnel_core/agent_policy_decision.h"
#include "varnel_core/agent_state.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace varnel::app {

// Where an agent takes its timers, clock and local planner from; the process's by default.
struct AgentNotifierEnvironment {
  foundation::async::TimerSource* timers = nullptr;
  const foundation::Clock* clock = nullptr;
  agent::AgentLiteService lite{};
};

// Runs one browsing task at a time: asks the planner for one step at a time, puts every proposed action
// through the policy check, waits for the user's approval where the policy asks for it, hands approved
// actions to the executor and decides after every result, failure or answer what comes next. It owns
// the task's plan, log, running-time limit, correction and retry budgets and the user's approvals; it
// knows nothing of pages, the AI or the tools, which its owner installs as callbacks.
//
// A result that arrives after a stop, the deadline or a new start is dropped: every wait notes the
// generation number and goes on only while it is unchanged. The 600-second limit counts only time in
// which the agent works: its clock stands still while the task is paused or waits for the user.
class AgentNotifier : public foundation::StateHolder<AgentState> {
 public:
  using Planner = std::function<QCoro::Task<agent::AgentDecision>(agent::AgentPlanningContext)>;
  using Executor = std::function<QCoro::Task<std::optional<QString>>(AgentAction)>;
  // The decision for one action in the current browser situation, or none; must not throw.
  using PolicyCheck = std::function<std::optional<AgentPolicyDecision>(const AgentAction&)>;
  // What the browser checks of an action before the user is asked to allow it; raises, with the words
  // the run would give, for an action the browser would refuse to carry out.
  using CheckBeforeAsking = std::function<QCoro::Task<void>(AgentAction)>;

  static constexpr int kActionLimit = 40;
  static constexpr std::chrono::seconds kRunningTimeLimit{600};
  static constexpr std::chrono::seconds kStepTimeLimit{45};
  static constexpr std::chrono::seconds kLongActionTimeLimit{600};
  static constexpr int kLogLimit = 100;

  explicit AgentNotifier(Executor executor = {}, Planner planner = {},
                         AgentNotifierEnvironment environment = {});
  ~AgentNotifier() override;

  void setExecutor(Executor executor) { executor_ = std::move(executor); }
  void setPlanner(Planner planner) { planner_ = std::move(planner); }
  void setPolicyCheck(PolicyCheck check) { policyCheck_ = std::move(check); }
  void setCheckBeforeAsking(CheckBeforeAsking check) { checkBeforeAsking_ = std::move(check); }

  // Starts a task unless one runs. Raises StateError when a local plan exceeds the action limit.
  // `asTyped`: the user chose to send the text as typed; it reaches the planner so.
  void startTask(const QString& text, bool taskMutationsApproved, bool asTyped = false);
  void pauseTask();
  void resumeTask();
  void stopTask();
  void approveAction(const QString& actionId);
  void denyAction(const QString& actionId);
  // The answer to the waiting question, redacted; `asTyped`: the user chose to send it as typed, and it
  // reaches the planner, the replies and the storage answer as the user wrote it.
  void resumeWithUserInput(const QString& text, bool asTyped = false);
  void resumeAfterLogin();
  void updateAnswerPreview(const QString& taskId, const QString& text);
  void clearAnswerPreview(const QString& taskId);
  // Appends one line, redacted and cut to 12,000 characters; the log keeps its last 100 lines.
  void addLog(const QString& line);

  // The user approved exactly this action (same type, arguments and task) earlier in this task.
  bool isActionConfirmed(const AgentAction& action) const;
  // The task request followed by the user's replies, one per line: only words the user typed.
  QString authorizedUserContext() const;
  // The text passed to the last startTask.
  const QString& request() const { return request_; }
  // The user's answer to a question about storage or capacity, for the cart tools' variant check.
  const std::optional<QString>& storageClarification() const { return storageClarification_; }
  agent::AgentTaskNavigationEvidence& navigationEvidence() { return navigationEvidence_; }

  void dispose();

 private:
  struct Ending {
    std::optional<bool> success{};
    std::optional<QString> summary{};
    bool clearPermission = false;
  };

  void publish(const AgentStateChanges& changes);
  void setActionStatus(const QString& actionId, AgentActionStatus status);
  std::optional<AgentAction> findAction(const QString& actionId) const;
  // The action as it is after a wait, while its task and the run that started the wait are still current
  // and its status is still `status`; nothing otherwise.
  std::optional<AgentAction> unchangedAction(const QString& actionId, const QString& taskId,
                                             quint64 generation, AgentActionStatus status) const;
  std::optional<AgentPolicyDecision> checkPolicy(const AgentAction& action) const;
  QString fingerprint(const AgentAction& action) const;
  bool canContinue() const;

  void processActions();
  QCoro::Task<> planNext();
  void applyDecision(const agent::AgentDecision& decision);
  void handlePlanningFailure(std::exception_ptr failure);
  void rejectPlan(const QString& message, const QString& code, const QString& feedback);
  QCoro::Task<> executeAction(QString actionId);
  QCoro::Task<> checkBeforeAsking(QString actionId);
  void completeAction(const AgentAction& action, const std::optional<QString>& result);
  void failAction(const AgentAction& action, std::exception_ptr failure);
  void refuseAction(const AgentAction& action, const AgentPolicyDecision& decision);
  bool reobserve();
  bool chooseAlternativeSource(const AgentAction& action);
  bool recoverRejectedObservation(const AgentAction& action, const AgentPolicyDecision& decision);
  void waitForUser(const AgentUserInputRequest& request);
  void resumeAfterUserInput();
  void activatePlanStep(int position);
  void endTask(const Ending& ending);
  void endTask() { endTask(Ending{}); }
  void startDeadline();
  void cancelDeadline();

  foundation::async::TimerSource& timers_;
  foundation::Stopwatch stopwatch_;
  agent::AgentLiteService lite_;
  agent::AgentTaskNavigationEvidence navigationEvidence_;
  Executor executor_;
  PolicyCheck policyCheck_;
  CheckBeforeAsking checkBeforeAsking_;
  QHash<QString, QString> approvals_;
  // Actions of this task that passed the check before asking.
  QSet<QString> checkedBeforeAsking_;
  std::unique_ptr<foundation::async::TimerHandle> deadline_;
  Planner planner_;
  QString request_;
  foundation::async::Generation generation_;
  int reobservations_ = 0;
  int alternativeSources_ = 0;
  int taskCorrections_ = 0;
  int stepCorrections_ = 0;
  std::optional<QString> hostValidationFeedback_;
  bool planning_ = false;
  bool acting_ = false;
  bool planPublished_ = false;
  QStringList clarifications_;
  QStringList userReplies_;
  // The task's text and answers the user chose to send as typed.
  QStringList sentAsTyped_;
  QSet<int> completedPlanSteps_;
  std::optional<QString> storageClarification_;
  foundation::async::LifetimeGuard lifetime_;
};

// The app's agent, made without callbacks: the browser installs them.
extern const foundation::Provider<std::shared_ptr<AgentNotifier>> agentProvider;

}  // namespace varnel::app
