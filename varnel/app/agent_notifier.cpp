/*
 * Runs one agent task at a time as a loop. processActions takes the first proposed action past
 * policy and permission and executeAction runs it; when none is left, planNext asks the planner
 * and applyDecision appends the action it chose. Without a planner, the actions of the lite plan
 * are the whole task. planning_ and acting_ keep one operation in flight, and generation_ lets a
 * result that arrives after a stop or a new start be dropped. Pauses, questions and permission
 * requests halt the running time, and endTask closes the task from whichever step ends it.
 */
#include "varnel/app/agent_notifier.h"

#include "foundation/async/spawn.h"
#include "foundation/async/timeout.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/regex.h"
#include "varnel/agent/agent_conditions.h"
#include "varnel/agent/agent_failure_text.h"
#include "varnel/agent/agent_plan_validation_exception.h"
#include "varnel/security/agent_policy_violation.h"
#include "varnel/security/privacy_redactor.h"

#include <algorithm>

namespace varnel::app {

namespace {

using security::PrivacyRedactor;

// These prefixes are also filters. planNext passes the planner just the log lines that begin with
// one of them, and endTask looks for the first in the last log line, so an outcome the planner
// must know of has to be logged with one.
const QString kCompletedPrefix = QStringLiteral("Completed: ");
const QString kFailedPrefix = QStringLiteral("Failed: ");

// Keeps the newest eight entries: a ninth pushes out the oldest. The request is held apart in
// request_, so later replies cannot push it out of authorizedUserContext.
void appendBounded(QStringList& list, const QString& entry) {
  list.append(entry);
  while (list.size() > 8) list.removeFirst();
}

// For these types a page that cannot be loaded lets the planner pick another source. For any other
// type, such as addToCart, failAction ends the task instead.
bool mayUseAnotherSource(AgentActionType type) {
  return type == AgentActionType::search || type == AgentActionType::navigate ||
         type == AgentActionType::openTab || type == AgentActionType::click;
}

// Takes nothing but a JSON object whose cartVerified is the boolean true. A missing result, text
// that is not JSON, the string "true" or the number 1 all count as not verified.
bool isCartVerified(const std::optional<QString>& result) {
  if (!result) return false;
  try {
    const foundation::Json decoded = foundation::parseJsonTolerant(*result);
    const auto verified = decoded.is_object() ? decoded.find("cartVerified") : decoded.end();
    return decoded.is_object() && verified != decoded.end() && verified->is_boolean() &&
           verified->get<bool>();
  } catch (const foundation::FormatError&) {
    return false;
  }
}

// Matches either word whole and in any case, so "Which Storage size?" counts. resumeWithUserInput
// then keeps the answer in storageClarification_ as well.
bool asksAboutStorage(const QString& question) {
  static const foundation::Regex storage(QStringLiteral("\\b(?:storage|capacity)\\b"), u"i");
  return storage.test(question);
}

// Rethrowing is how the type behind an exception_ptr is found. The match is copied into the
// caller's holder because the caught reference ends with the handler; the returned pointer is good
// as long as the holder is. The failure must not be null, as std::rethrow_exception requires.
template <typename Failure>
const Failure* failureAs(std::exception_ptr failure, std::optional<Failure>& holder) {
  try {
    std::rethrow_exception(failure);
  } catch (const Failure& caught) {
    holder.emplace(caught);
    return &*holder;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// Timers and clock from the environment replace the current ones. Both callables may be empty:
// without a planner the lite plan is carried out as it stands, and without an executor each action
// that is run fails.
AgentNotifier::AgentNotifier(Executor executor, Planner planner, AgentNotifierEnvironment environment)
    : foundation::StateHolder<AgentState>(AgentState::initial()),
      timers_(environment.timers ? *environment.timers : foundation::async::currentTimerSource()),
      stopwatch_(environment.clock ? *environment.clock : foundation::currentClock()),
      lite_(std::move(environment.lite)),
      executor_(std::move(executor)),
      planner_(std::move(planner)) {}

// A notifier made by agentProvider passes through dispose twice, once from onDispose and once
// here, so every step in it has to bear repeating.
AgentNotifier::~AgentNotifier() { dispose(); }

void AgentNotifier::dispose() {
  cancelDeadline();
  stopwatch_.stop();
  navigationEvidence_.clear();
  // Must come before the members go away: a coroutine still waiting for the planner or the browser
  // finds its token dead when it wakes and returns without touching them.
  lifetime_.end();
  foundation::StateHolder<AgentState>::dispose();
}

// ---- Public operations ----

void AgentNotifier::startTask(const QString& text, bool taskMutationsApproved, bool asTyped) {
  // A second start while a task runs is ignored; it neither queues the text nor replaces the task.
  if (state().isRunning) return;
  AgentTask task = lite_.plan(text);
  // With a planner the lite plan supplies only the task object. The empty action list is what
  // sends processActions to planNext, and applyDecision accepts a visible plan only while it is
  // empty.
  if (planner_) task.actions.clear();
  // Checked before anything is reset, so a task that is too long leaves the state of the previous
  // one as it was. Exactly kActionLimit actions still pass.
  if (task.actions.size() > kActionLimit) {
    throw foundation::StateError(QStringLiteral("Task exceeds the %1-action limit.").arg(kActionLimit));
  }

  // A call left over from an ended task may still be waiting. Advancing makes its result stale,
  // which is why planning_ and acting_ can be cleared below: that call will neither act on this
  // task nor clear its flags.
  generation_.advance();
  request_ = text;
  reobservations_ = alternativeSources_ = taskCorrections_ = stepCorrections_ = 0;
  hostValidationFeedback_.reset();
  planning_ = acting_ = planPublished_ = false;
  clarifications_.clear();
  userReplies_.clear();
  sentAsTyped_ = asTyped ? QStringList{text} : QStringList();
  completedPlanSteps_.clear();
  storageClarification_.reset();
  approvals_.clear();
  checkedBeforeAsking_.clear();
  navigationEvidence_.clear();

  // The clear flags remove what the last task left behind, such as its completion, question or
  // preview. The log is replaced here, not appended to.
  publish({.currentTask = task,
           .isRunning = true,
           .isPaused = false,
           .taskMutationsApproved = taskMutationsApproved,
           .activityLog = QStringList{QStringLiteral("Task started")},
           .visiblePlan = initialAgentPlan(text),
           .progressSummary = QStringLiteral("Preparing the task plan…"),
           .clearPendingPermission = true,
           .clearCompletion = true,
           .clearPendingUserInput = true,
           .clearAnswerPreview = true});
  // The one place where the stopwatch returns to zero. startDeadline merely lets it run on, so the
  // time limit covers the whole task across all its pauses.
  stopwatch_.reset();
  startDeadline();
  processActions();
}

// Pausing does not interrupt a call in flight. Its result is still recorded when it arrives, but
// processActions then stops at canContinue, and resumeTask picks the loop up from there.
void AgentNotifier::pauseTask() {
  if (!state().isRunning || state().isPaused) return;
  cancelDeadline();
  stopwatch_.stop();
  publish({.isPaused = true, .progressSummary = QStringLiteral("Task paused.")});
  addLog(acting_ ? QStringLiteral("Pausing after the current action settles.")
                 : QStringLiteral("Task paused."));
}

void AgentNotifier::resumeTask() {
  const AgentState& s = state();
  // A pause that waits for an answer or a sign-in cannot be lifted here; resumeWithUserInput and
  // resumeAfterLogin do that, so the planner gets the reply.
  if (!s.isRunning || !s.isPaused || s.pendingUserInput) return;
  publish({.isPaused = false});
  // Time spent waiting for a permission does not count, so the deadline stays off until
  // approveAction starts it.
  if (!state().pendingPermissionActionId) startDeadline();
  addLog(QStringLiteral("Task resumed."));
  // A call still in flight carries the loop on when it settles. With a permission still pending,
  // processActions comes to the same proposed action and asks for it again.
  if (!planning_ && !acting_) processActions();
}

// Stopping an idle agent would write a cancellation into the log of a task that already ended.
void AgentNotifier::stopTask() {
  if (!state().isRunning) return;
  // The call in flight is not interrupted; advancing makes its late result be dropped.
  generation_.advance();
  // Logged before endTask, which shows the last log line as the progress text when there is no
  // summary.
  addLog(QStringLiteral("Task cancelled by user."));
  endTask({.clearPermission = true});
}

// Accepts just the action now waiting for permission, and not while the task is paused. An ID from
// an earlier question does nothing.
void AgentNotifier::approveAction(const QString& actionId) {
  const AgentState& s = state();
  if (!s.isRunning || s.isPaused || s.pendingPermissionActionId != actionId) return;
  const std::optional<AgentAction> action = findAction(actionId);
  if (!action) return;
  setActionStatus(actionId, AgentActionStatus::allowed);
  // Recorded before the action starts, so isActionConfirmed holds during its run. failAction
  // removes the entry again.
  approvals_.insert(actionId, fingerprint(*action));
  // Approving a workspace command says nothing about the task's other changes.
  const bool approvesTask = action->type != AgentActionType::workspaceCommand || s.taskMutationsApproved;
  // From here on, where the policy check gives no decision, later actions run without a question
  // unless requiresIndividualApproval holds for their type.
  publish({.taskMutationsApproved = approvesTask, .clearPendingPermission = true});
  addLog(QStringLiteral("Action approved once"));
  startDeadline();
  // Started directly, because processActions looks for proposed actions and would pass over this
  // one, which is now allowed.
  foundation::spawn(executeAction(actionId), QStringLiteral("Agent action"));
}

// Unlike an approval, a denial is also taken while the task is paused. One denied action ends the
// whole task, with or without a planner.
void AgentNotifier::denyAction(const QString& actionId) {
  const AgentState& s = state();
  if (!s.isRunning || s.pendingPermissionActionId != actionId) return;
  setActionStatus(actionId, AgentActionStatus::denied);
  publish({.clearPendingPermission = true});
  addLog(QStringLiteral("Action denied"));
  endTask();
}

// A blank answer is ignored and the task keeps waiting. Typed text is cut to its first 1000
// characters but not redacted, while text from elsewhere goes through the redactor.
void AgentNotifier::resumeWithUserInput(const QString& text, bool asTyped) {
  const AgentState& s = state();
  const QString trimmed = text.trimmed();
  if (!s.isRunning || !s.isPaused || !s.pendingUserInput ||
      s.pendingUserInput->kind != AgentUserInputKind::clarification || trimmed.isEmpty()) {
    return;
  }
  const QString question = s.pendingUserInput->question;
  const QString answer = asTyped ? trimmed.left(1000) : PrivacyRedactor::text(trimmed, 1000);
  if (asTyped) appendBounded(sentAsTyped_, answer);
  if (asksAboutStorage(question)) storageClarification_ = answer;
  // The planner needs the question to make sense of the answer. The question is not the user's
  // wording, though, so userReplies_, and with it authorizedUserContext, gets the bare answer.
  appendBounded(clarifications_, question + QStringLiteral("\nUser answer: ") + answer);
  appendBounded(userReplies_, answer);
  resumeAfterUserInput();
}

// The sign-in is passed on as the user's report, not as a fact, so the planner is told to look at
// the page first. Nothing goes into userReplies_, since the user wrote none of this text.
void AgentNotifier::resumeAfterLogin() {
  const AgentState& s = state();
  if (!s.isRunning || !s.isPaused || !s.pendingUserInput ||
      s.pendingUserInput->kind != AgentUserInputKind::login) {
    return;
  }
  appendBounded(
      clarifications_,
      QStringLiteral("The user reports that website sign-in is complete. Observe the current page to "
                     "verify access and the cart before choosing the next action. Do not repeat the "
                     "previous cart action without checking the result."));
  resumeAfterUserInput();
}

// Answer text can arrive late. Text for another task, or for one that is paused or has ended, is
// dropped so that it cannot overwrite the newer state.
void AgentNotifier::updateAnswerPreview(const QString& taskId, const QString& text) {
  const AgentState& s = state();
  if (!lifetime_.isAlive() || !s.isRunning || s.isPaused || !s.currentTask || s.currentTask->id != taskId)
    return;
  const QString preview = PrivacyRedactor::text(text, 8000);
  if (s.answerPreview == preview) return;
  publish({.progressSummary = QStringLiteral("Writing the answer…"), .answerPreview = preview});
}

// Needs just the matching task ID, so a preview can be removed also while the task is paused or
// after it has ended.
void AgentNotifier::clearAnswerPreview(const QString& taskId) {
  const AgentState& s = state();
  if (s.currentTask && s.currentTask->id == taskId && s.answerPreview) publish({.clearAnswerPreview = true});
}

// Lines are redacted before they are stored. Beyond kLogLimit the oldest go first, and since
// planNext takes its results from this log, the planner loses sight of those outcomes too.
void AgentNotifier::addLog(const QString& line) {
  QStringList log = state().activityLog;
  log.append(PrivacyRedactor::text(line, 12000));
  while (log.size() > kLogLimit) log.removeFirst();
  publish({.activityLog = log});
}

// Compares the fingerprint stored at approval with one made now. If an argument or the task has
// changed since, the approval no longer counts, even though the ID is the same.
bool AgentNotifier::isActionConfirmed(const AgentAction& action) const {
  const auto approved = approvals_.constFind(action.id);
  return approved != approvals_.constEnd() && *approved == fingerprint(action);
}

QString AgentNotifier::authorizedUserContext() const {
  return (QStringList{request_} + userReplies_).join(QLatin1Char('\n'));
}

// ---- State helpers ----

void AgentNotifier::publish(const AgentStateChanges& changes) { set(state().copyWith(changes)); }

// Changes a copy of the task and publishes it whole. References into the earlier action list
// should not be used after this call.
void AgentNotifier::setActionStatus(const QString& actionId, AgentActionStatus status) {
  if (!state().currentTask) return;
  AgentTask task = *state().currentTask;
  for (AgentAction& action : task.actions) {
    if (action.id == actionId) action = action.withStatus(status);
  }
  publish({.currentTask = task});
}

// Gives a copy, so the caller's action keeps its values when the state is replaced. An empty
// result also tells applyDecision that an ID is still free.
std::optional<AgentAction> AgentNotifier::findAction(const QString& actionId) const {
  if (!state().currentTask) return std::nullopt;
  for (const AgentAction& action : state().currentTask->actions) {
    if (action.id == actionId) return action;
  }
  return std::nullopt;
}

// Decides whether a result that was waited for still counts: the same task must be running, in the
// same generation, with the action still in the status it had when the wait began. startTask
// publishes the task together with isRunning, so a running state has a task to compare.
std::optional<AgentAction> AgentNotifier::unchangedAction(const QString& actionId, const QString& taskId,
                                                          quint64 generation,
                                                          AgentActionStatus status) const {
  const std::optional<AgentAction> now = findAction(actionId);
  if (!state().isRunning || !generation_.isCurrent(generation) || state().currentTask->id != taskId || !now ||
      now->status != status) {
    return std::nullopt;
  }
  return now;
}

// No decision is not a refusal: processActions then asks the lite service whether to confirm, and
// executeAction goes ahead.
std::optional<AgentPolicyDecision> AgentNotifier::checkPolicy(const AgentAction& action) const {
  return policyCheck_ ? policyCheck_(action) : std::nullopt;
}

// Type, arguments sorted by name and task: an approval covers exactly one action of one task.
QString AgentNotifier::fingerprint(const AgentAction& action) const {
  // Nested arrays keep names and values apart where joined text could not: an argument a with the
  // value "b,c" cannot look like two arguments.
  foundation::Json arguments = foundation::Json::array();
  for (auto it = action.arguments.cbegin(); it != action.arguments.cend(); ++it) {
    arguments.push_back(
        foundation::Json::array({foundation::jsonString(it.key()), foundation::jsonString(it.value())}));
  }
  const foundation::Json taskId =
      state().currentTask ? foundation::jsonString(state().currentTask->id) : foundation::Json(nullptr);
  return foundation::dumpJson(
      foundation::Json::array({foundation::jsonString(agentActionTypeName(action.type)), arguments, taskId}));
}

// Every step of the loop passes this gate, so planning_ or acting_ has to be cleared before the
// loop is asked to go on.
bool AgentNotifier::canContinue() const {
  const AgentState& s = state();
  return s.currentTask && s.isRunning && !s.isPaused && !planning_ && !acting_;
}

// ---- The task loop ----

void AgentNotifier::processActions() {
  if (!canContinue()) return;
  const QList<AgentAction>& actions = state().currentTask->actions;
  // A denial always stops the task. A failure does so only without a planner; with one, it is
  // evidence for choosing the next step.
  const bool stopped = std::any_of(actions.begin(), actions.end(), [this](const AgentAction& action) {
    return action.status == AgentActionStatus::denied ||
           (!planner_ && action.status == AgentActionStatus::failed);
  });
  if (stopped) {
    addLog(QStringLiteral("Task stopped because an action failed or was denied."));
    endTask();
    return;
  }
  const auto next = std::find_if(actions.begin(), actions.end(), [](const AgentAction& action) {
    return action.status == AgentActionStatus::proposed;
  });
  // Completed, failed and allowed actions are all skipped, so the end of the list means no
  // proposal is open. For a lite plan that is success, as a failed or denied action has already
  // returned above.
  if (next == actions.end()) {
    if (planner_) {
      foundation::spawn(planNext(), QStringLiteral("Agent planning"));
    } else {
      addLog(QStringLiteral("Task completed."));
      endTask({.success = true, .summary = QStringLiteral("Task completed.")});
    }
    return;
  }
  // Copied, because each publish below replaces the state that the iterator points into.
  const AgentAction action = *next;
  const std::optional<AgentPolicyDecision> decision = checkPolicy(action);
  if (decision && decision->permission == AgentPermission::deny) {
    refuseAction(action, *decision);
    return;
  }
  // A policy decision outweighs the lite service: "confirm" asks even if the task's changes are
  // approved, and "allow" asks nothing. Without a decision, an action that needs confirmation is
  // asked about unless the task's changes are approved and its type needs no approval of its own.
  const bool needsApproval =
      decision ? decision->permission == AgentPermission::confirm
               : agent::AgentLiteService::needsConfirmation(action) &&
                     (!state().taskMutationsApproved || requiresIndividualApproval(action.type));
  // Runs once per action. When the check passes, checkBeforeAsking records the ID and calls back
  // here, and the second pass goes on to the question.
  if (needsApproval && checkBeforeAsking_ && !checkedBeforeAsking_.contains(action.id)) {
    foundation::spawn(checkBeforeAsking(action.id), QStringLiteral("Agent check before asking"));
    return;
  }
  // The action stays proposed and the task is not paused while the question is open, which is the
  // state approveAction expects. The clock stops so that the user's thinking time is not counted.
  if (needsApproval) {
    cancelDeadline();
    stopwatch_.stop();
    publish({.pendingPermissionActionId = action.id,
             .progressSummary = QStringLiteral("Waiting for permission: ") + action.description});
    addLog(QStringLiteral("Waiting for permission to: ") + action.description);
    return;
  }
  foundation::spawn(executeAction(action.id), QStringLiteral("Agent action"));
}

// Asks the planner for one decision. Several callers may spawn it; a call that finds the task
// paused or another operation in flight returns without effect.
QCoro::Task<> AgentNotifier::planNext() {
  if (!planner_ || !canContinue()) co_return;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const quint64 generation = generation_.current();
  publish(
      {.progressSummary = QStringLiteral("Reviewing the available evidence…"), .clearAnswerPreview = true});
  addLog(QStringLiteral("Observing the page and choosing the next step…"));
  planning_ = true;

  const AgentState& s = state();
  agent::AgentPlanningContext context;
  context.request = request_;
  context.actions = s.currentTask->actions;
  for (const QString& line : s.activityLog) {
    // Only outcomes go in as results. Progress notes such as "Running: …" are left out.
    if (line.startsWith(kCompletedPrefix) || line.startsWith(kFailedPrefix)) context.results.append(line);
  }
  context.hostValidationFeedback = hostValidationFeedback_;
  context.visiblePlan = s.visiblePlan;
  // Offered on the same terms that applyDecision enforces: no plan published yet and no action
  // taken.
  context.planRefinementAvailable = !planPublished_ && s.currentTask->actions.isEmpty();
  context.userClarifications = clarifications_;
  context.sentAsTyped = sentAsTyped_;

  // The copy lives in the coroutine frame, so the callable outlasts the wait even if the notifier
  // is destroyed meanwhile.
  const Planner planner = planner_;
  std::optional<agent::AgentDecision> decision;
  std::exception_ptr failure;
  try {
    QCoro::Task<agent::AgentDecision> planning =
        foundation::async::timeout(planner(std::move(context)), kStepTimeLimit,
                                   QStringLiteral("The agent did not choose a step in time."), timers_);
    decision = co_await std::move(planning);
  } catch (...) {
    // Only stored here. Handling it touches members, so the checks for lifetime and generation
    // have to come first.
    failure = std::current_exception();
  }
  // The token is tested before any member is read, since the notifier may be gone. planning_ is
  // then cleared only for the same generation; otherwise the flag belongs to a newer task.
  if (!alive) co_return;
  if (generation_.isCurrent(generation)) planning_ = false;
  if (!state().isRunning || !generation_.isCurrent(generation)) co_return;

  if (failure) {
    handlePlanningFailure(failure);
    co_return;
  }
  try {
    applyDecision(*decision);
  } catch (...) {
    handlePlanningFailure(std::current_exception());
  }
}

// The order settles mixed decisions: a plan comes first, then a question for the user, then a
// summary, and an action is used only if none of these is present.
void AgentNotifier::applyDecision(const agent::AgentDecision& decision) {
  const AgentState& s = state();
  if (decision.plan) {
    if (planPublished_ || !s.currentTask->actions.isEmpty()) {
      rejectPlan(QStringLiteral("The task plan has already been published."),
                 QStringLiteral("repeated_visible_plan"),
                 QStringLiteral("Continue with one browser action, a necessary waitForUser question, or an "
                                "evidence-backed done response. Do not publish another plan."));
      return;
    }
    const QStringList& titles = *decision.plan;
    const bool valid = titles.size() >= 2 && titles.size() <= 6 &&
                       std::all_of(titles.begin(), titles.end(), [](const QString& title) {
                         return !title.trimmed().isEmpty() && title.size() <= 120;
                       });
    if (!valid) {
      rejectPlan(
          QStringLiteral("The task plan is invalid."), QStringLiteral("invalid_visible_plan"),
          QStringLiteral("Publish 2 to 6 nonempty user-facing plan steps of at most 120 characters each."));
      return;
    }
    planPublished_ = true;
    // The first step starts as active and the rest as pending. As no action exists yet,
    // processActions goes straight back to the planner for the first one.
    AgentPlan plan;
    for (const QString& title : titles) {
      plan.append({title, plan.isEmpty() ? AgentPlanStepStatus::active : AgentPlanStepStatus::pending});
    }
    publish({.visiblePlan = plan, .progressSummary = QStringLiteral("Plan ready. Starting the task…")});
    hostValidationFeedback_.reset();
    stepCorrections_ = 0;
    processActions();
    return;
  }
  // The position counts from zero here: in a plan of three steps 0 to 2 pass and 3 is rejected.
  if (decision.planStep && (*decision.planStep < 0 || *decision.planStep >= s.visiblePlan.size())) {
    rejectPlan(QStringLiteral("The selected plan step is unavailable."), QStringLiteral("invalid_plan_step"),
               QStringLiteral("Use planStep as a one-based index into the current visiblePlan."));
    return;
  }

  // The step's correction count starts again once a proposal gets this far, but taskCorrections_
  // keeps counting, so the task's total stays bounded.
  hostValidationFeedback_.reset();
  stepCorrections_ = 0;
  if (decision.userInput) {
    waitForUser(*decision.userInput);
    return;
  }
  // A summary ends the task even if an action came with it, and so does a decision with neither.
  // Without a success value, endTask treats the ending as not successful.
  if (decision.summary || !decision.action) {
    addLog(decision.summary.value_or(QStringLiteral("Task finished.")));
    endTask({.success = decision.success, .summary = decision.summary});
    return;
  }
  if (s.currentTask->actions.size() >= kActionLimit) {
    addLog(
        QStringLiteral("Stopped at the %1-step limit. Review the page before continuing.").arg(kActionLimit));
    endTask();
    return;
  }
  // Approvals, checks and status changes are all keyed by action ID, so a second action with the
  // same ID would inherit those of the first. planNext catches this error and the task ends
  // without a corrected attempt.
  if (findAction(decision.action->id))
    throw foundation::FormatError(QStringLiteral("The planner reused an action ID."));
  if (decision.planStep) activatePlanStep(*decision.planStep);
  AgentTask task = *state().currentTask;
  task.actions.append(*decision.action);
  publish({.currentTask = task});
  processActions();
}

// Sends refusals made here down the same path as those thrown while planning, so both draw on the
// same correction budget.
void AgentNotifier::rejectPlan(const QString& message, const QString& code, const QString& feedback) {
  handlePlanningFailure(
      std::make_exception_ptr(agent::AgentPlanValidationException(message, code, feedback)));
}

// Sorts a failed planning call by what can be done about it: a rejected proposal is corrected, a
// changed page is inspected again, and anything else ends the task.
void AgentNotifier::handlePlanningFailure(std::exception_ptr failure) {
  if (state().answerPreview) publish({.clearAnswerPreview = true});
  std::optional<agent::AgentPlanValidationException> rejection;
  std::optional<agent::AgentObservationChanged> changed;
  std::optional<agent::AgentTaskBlocked> blocked;
  if (failureAs(failure, rejection)) {
    addLog(QStringLiteral("Plan rejected: ") + rejection->message());
    // Two corrections per step and eight per task. The first two refusals in a row raise the step
    // count to 1 and 2; the third finds it at 2 and ends the task.
    if (stepCorrections_ < 2 && taskCorrections_ < 8) {
      ++stepCorrections_;
      ++taskCorrections_;
      // The next planNext hands this to the planner, which is how it learns why its proposal was
      // refused.
      hostValidationFeedback_ = PrivacyRedactor::text(
          QStringLiteral("The previous proposal was rejected before execution. ") + rejection->feedback(),
          1400);
      addLog(QStringLiteral("Preparing a corrected plan (%1/2 for this step, %2/8 for this task).")
                 .arg(stepCorrections_)
                 .arg(taskCorrections_));
      foundation::spawn(planNext(), QStringLiteral("Agent planning"));
      return;
    }
    // The last line is what the user reads of the ending: it says what was refused.
    addLog(
        (stepCorrections_ >= 2
             ? QStringLiteral(
                   "The AI could not produce a valid browser step after two corrections for this step. "
                   "No rejected action was executed.")
             : QStringLiteral("The task reached its limit of eight plan corrections. No rejected action was "
                              "executed.")) +
        QStringLiteral(" Last refusal: ") + rejection->message());
    endTask();
    return;
  }
  if (failureAs(failure, changed)) {
    if (!reobserve()) {
      addLog(QStringLiteral("The page kept changing. Wait until it settles and try again."));
      endTask();
    }
    return;
  }
  if (failureAs(failure, blocked)) {
    addLog(blocked->message());
    endTask();
    return;
  }
  addLog(QStringLiteral("The agent could not plan the next step. Check your AI connection and try again."));
  endTask();
}

// The ID is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first wait.
QCoro::Task<> AgentNotifier::executeAction(QString actionId) {
  const AgentState& s = state();
  if (!s.currentTask || !s.isRunning || s.isPaused || acting_) co_return;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const quint64 generation = generation_.current();
  const QString taskId = s.currentTask->id;
  const std::optional<AgentAction> found = findAction(actionId);
  if (!found) co_return;
  const AgentAction action = *found;
  if (const std::optional<AgentPolicyDecision> decision = checkPolicy(action);
      decision && !decision->isAllowed()) {
    // A confirmation at this point means the situation changed since the approval: refuse.
    refuseAction(action, *decision);
    co_return;
  }

  setActionStatus(actionId, AgentActionStatus::running);
  acting_ = true;
  publish({.progressSummary = action.description});
  addLog(QStringLiteral("Running: ") + action.description);
  if (!executor_) {
    setActionStatus(actionId, AgentActionStatus::failed);
    // Cleared before processActions, which would otherwise stop at canContinue and leave the task
    // hanging.
    acting_ = false;
    addLog(QStringLiteral("Failed: browser action executor is not connected."));
    processActions();
    co_return;
  }

  const Executor executor = executor_;
  // The seconds are written out in the messages, apart from the constants, so the two have to be
  // changed together.
  const bool longRunning = isLongRunningAgentAction(action.type);
  std::optional<QString> result;
  std::exception_ptr failure;
  try {
    QCoro::Task<std::optional<QString>> running = foundation::async::timeout(
        executor(action), longRunning ? kLongActionTimeLimit : kStepTimeLimit,
        longRunning ? QStringLiteral("The browser action did not finish within 600 seconds.")
                    : QStringLiteral("The browser action did not finish within 45 seconds."),
        timers_);
    result = co_await std::move(running);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (generation_.isCurrent(generation)) acting_ = false;
  // If the task was stopped or the action is no longer running, the result is dropped without a
  // log line. A pause does not drop it.
  const std::optional<AgentAction> now =
      unchangedAction(actionId, taskId, generation, AgentActionStatus::running);
  if (!now) co_return;
  if (failure) {
    failAction(*now, failure);
  } else {
    completeAction(*now, result);
  }
}

// An action the browser would refuse to carry out fails as its run would, before the user is asked to
// allow it; one that passes is asked about as usual.
QCoro::Task<> AgentNotifier::checkBeforeAsking(QString actionId) {
  const std::optional<AgentAction> action = findAction(actionId);
  if (!action || !canContinue()) co_return;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const quint64 generation = generation_.current();
  const QString taskId = state().currentTask->id;
  // Marks the loop as busy, so no planning or other action starts during the check. The action
  // itself stays proposed, and that is the status looked for afterwards.
  acting_ = true;
  std::exception_ptr failure;
  try {
    QCoro::Task<void> checking = foundation::async::timeout(
        checkBeforeAsking_(*action), kStepTimeLimit,
        QStringLiteral("The browser action did not finish within 45 seconds."), timers_);
    co_await std::move(checking);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (generation_.isCurrent(generation)) acting_ = false;
  const std::optional<AgentAction> now =
      unchangedAction(actionId, taskId, generation, AgentActionStatus::proposed);
  if (!now) co_return;
  if (failure) {
    failAction(*now, failure);
    co_return;
  }
  // Without this entry processActions would start the same check again instead of asking the user.
  checkedBeforeAsking_.insert(actionId);
  processActions();
}

void AgentNotifier::completeAction(const AgentAction& action, const std::optional<QString>& result) {
  setActionStatus(action.id, AgentActionStatus::completed);
  const QString text = result.value_or(QString());
  QString line = kCompletedPrefix + action.description;
  // The action counts as completed in any case; this says whether it moved the plan forward. A
  // scroll that moved nothing, an unverified cart and a pending download did not.
  bool progress = true;
  if (action.type == AgentActionType::scroll && text.startsWith(QStringLiteral("No scroll movement:"))) {
    line = QStringLiteral("The page did not scroll. Checking the available content.");
    progress = false;
  } else if (action.type == AgentActionType::addToCart) {
    progress = isCartVerified(result);
    line = progress ? QStringLiteral("Verified the requested item and quantity in the cart.")
                    : QStringLiteral("Cart action returned. The exact item still needs verification.");
  } else if (action.type == AgentActionType::download &&
             text.contains(QStringLiteral("completion is pending"))) {
    line = QStringLiteral("Download started. Completion is still pending.");
    progress = false;
  }
  AgentPlan plan = state().visiblePlan;
  if (progress) {
    for (int i = 0; i < plan.size(); ++i) {
      if (plan[i].status != AgentPlanStepStatus::active) continue;
      // The step is only noted as done and still shows as active, since more actions may belong to
      // it. activatePlanStep shows it as completed once the planner moves to another step.
      completedPlanSteps_.insert(i);
      // A saved watch stands whatever its first check found: its step is done, also where the task then
      // ends with a limitation.
      if (action.type == AgentActionType::createWatch) plan[i].status = AgentPlanStepStatus::completed;
    }
  }
  publish({.visiblePlan = plan, .progressSummary = line});
  // The log gets the raw result text, not the friendlier line above, because the planner reads its
  // results from here.
  addLog(kCompletedPrefix + (text.trimmed().isEmpty() ? action.description : text));
  processActions();
}

void AgentNotifier::failAction(const AgentAction& action, std::exception_ptr failure) {
  setActionStatus(action.id, AgentActionStatus::failed);
  // An approval is good for one attempt: after a failure it does not carry over to another.
  approvals_.remove(action.id);
  addLog(kFailedPrefix + agent::agentFailureText(failure));
  if (!planner_) {
    processActions();
    return;
  }
  std::optional<agent::AgentSiteLoginRequired> login;
  std::optional<agent::AgentClarificationRequired> clarification;
  std::optional<agent::AgentPageLoadUnavailable> unavailable;
  std::optional<agent::AgentElementUnavailable> stale;
  std::optional<security::AgentPolicyViolation> violation;
  // A needed sign-in or answer pauses the task instead of ending it, and uses up no recovery
  // budget.
  if (failureAs(failure, login)) {
    std::optional<QString> site;
    if (login->siteUrl()) {
      const QString redacted = PrivacyRedactor::url(*login->siteUrl());
      if (!redacted.isEmpty()) site = redacted;
    }
    waitForUser({AgentUserInputKind::login, login->message(), site});
    return;
  }
  if (failureAs(failure, clarification)) {
    waitForUser({AgentUserInputKind::clarification, clarification->question(), std::nullopt});
    return;
  }
  bool recovered = false;
  if (failureAs(failure, unavailable)) {
    // Only a page that would not load leads to another source. An element or page gone stale is
    // inspected again instead, and any other failure ends the task.
    recovered = mayUseAnotherSource(action.type) && chooseAlternativeSource(action);
  } else if (failureAs(failure, stale) ||
             (failureAs(failure, violation) && violation->code() == QStringLiteral("stale_page"))) {
    recovered = reobserve();
  }
  if (!recovered) endTask();
}

void AgentNotifier::refuseAction(const AgentAction& action, const AgentPolicyDecision& decision) {
  // Tried before the action is marked denied, because processActions ends the task as soon as it
  // finds a denied action. The recovery marks it failed instead, which a planner can continue
  // from.
  if (decision.code == QStringLiteral("stale_page") && recoverRejectedObservation(action, decision)) return;
  setActionStatus(action.id, AgentActionStatus::denied);
  addLog(QStringLiteral("Denied: ") + decision.message);
  endTask();
}

// ---- Recovery budgets ----

bool AgentNotifier::reobserve() {
  // Two inspections for the whole task, shared by changes seen while planning, while acting and by
  // the policy check. The third request gives false, and the caller ends the task.
  if (!planner_ || reobservations_ >= 2) return false;
  ++reobservations_;
  addLog(QStringLiteral("The page changed. Inspecting it again before choosing a new step (%1/2).")
             .arg(reobservations_));
  foundation::spawn(planNext(), QStringLiteral("Agent planning"));
  return true;
}

// Has its own limit of two per task, so unavailable pages do not use up the inspections that
// reobserve counts.
bool AgentNotifier::chooseAlternativeSource(const AgentAction& action) {
  if (!planner_ || alternativeSources_ >= 2 || !mayUseAnotherSource(action.type)) return false;
  ++alternativeSources_;
  addLog(
      QStringLiteral("Page unavailable. Choosing another source or inspecting it again without repeating the "
                     "failed navigation (%1/2).")
          .arg(alternativeSources_));
  foundation::spawn(planNext(), QStringLiteral("Agent planning"));
  return true;
}

bool AgentNotifier::recoverRejectedObservation(const AgentAction& action,
                                               const AgentPolicyDecision& decision) {
  // The budget is tested before anything is changed, so a refusal here leaves the action as it was
  // and refuseAction can still mark it denied.
  if (decision.code != QStringLiteral("stale_page") || !planner_ || reobservations_ >= 2) return false;
  approvals_.remove(action.id);
  setActionStatus(action.id, AgentActionStatus::failed);
  publish({.clearPendingPermission = true});
  addLog(kFailedPrefix + decision.message);
  return reobserve();
}

// ---- Waiting for the user ----

void AgentNotifier::waitForUser(const AgentUserInputRequest& request) {
  cancelDeadline();
  stopwatch_.stop();
  AgentUserInputRequest pending = request;
  pending.question = PrivacyRedactor::text(request.question, 600);
  // Copied before pending is moved into the published changes, because the log line below still
  // needs it.
  const QString question = pending.question;
  publish({.isPaused = true,
           .progressSummary = question,
           .pendingUserInput = std::move(pending),
           .clearPendingPermission = true,
           .clearAnswerPreview = true});
  addLog(question);
}

void AgentNotifier::resumeAfterUserInput() {
  // Replaces any earlier feedback. The next planner call reads it and is told not to repeat a
  // change that may already have taken effect.
  hostValidationFeedback_ = QStringLiteral(
      "The user supplied the requested input. Read the userClarifications and fresh page observation. "
      "Continue the "
      "same task without replaying a failed or already completed mutation.");
  publish({.isPaused = false,
           .progressSummary = QStringLiteral("Continuing with a fresh page observation…"),
           .clearPendingUserInput = true});
  // Continues with the time that was left when the question was asked.
  startDeadline();
  addLog(QStringLiteral("Task resumed after user input."));
  if (!planning_ && !acting_) processActions();
}

// ---- Plan, end and deadline ----

void AgentNotifier::activatePlanStep(int position) {
  // The chosen position wins over a recorded completion. With step 0 done and step 2 chosen, the
  // plan shows completed, pending, active; a step left without recorded progress falls back to
  // pending.
  AgentPlan plan = state().visiblePlan;
  for (int i = 0; i < plan.size(); ++i) {
    plan[i].status = i == position                     ? AgentPlanStepStatus::active
                     : completedPlanSteps_.contains(i) ? AgentPlanStepStatus::completed
                                                       : AgentPlanStepStatus::pending;
  }
  publish({.visiblePlan = plan});
}

// The generation need not advance here: with isRunning false, results still on their way are
// dropped by the checks after each wait. Callers log their reason first, since it may become the
// progress text.
void AgentNotifier::endTask(const Ending& ending) {
  cancelDeadline();
  stopwatch_.stop();
  navigationEvidence_.clear();
  const AgentState& s = state();
  const bool succeeded = ending.success.value_or(false);
  QString progress;
  if (succeeded) {
    // Without success, a summary or a last line of "Completed: …" gives the general text, as
    // neither names a reason for stopping. Any other last line, such as "Denied: …", is shown
    // itself.
    progress = QStringLiteral("Task completed.");
  } else if (ending.summary || s.activityLog.isEmpty() || s.activityLog.last().startsWith(kCompletedPrefix)) {
    progress = QStringLiteral("Task finished with a limitation. Review the answer below.");
  } else {
    progress = PrivacyRedactor::text(s.activityLog.last(), 600);
  }
  AgentPlan plan = s.visiblePlan;
  // Success marks every step completed, even one the planner never selected. Otherwise the active
  // step becomes blocked, while pending and completed steps keep their status.
  for (AgentPlanStep& step : plan) {
    if (succeeded) {
      step.status = AgentPlanStepStatus::completed;
    } else if (step.status == AgentPlanStepStatus::active) {
      step.status = AgentPlanStepStatus::blocked;
    }
  }
  publish({.isRunning = false,
           .isPaused = false,
           .completedSuccessfully = ending.success,
           .completionSummary = ending.summary,
           .visiblePlan = plan,
           .progressSummary = progress,
           .clearPendingPermission = ending.clearPermission,
           .clearPendingUserInput = true,
           .clearAnswerPreview = true});
}

// Replaces any earlier timer with one for the time left. After 40 seconds of running time it is
// set to the limit less 40 seconds, and if the limit has already passed it is set to zero rather
// than to a negative time.
void AgentNotifier::startDeadline() {
  cancelDeadline();
  stopwatch_.start();
  const auto remaining = std::max(std::chrono::microseconds(0),
                                  std::chrono::microseconds(kRunningTimeLimit) - stopwatch_.elapsed());
  // Rounded up to whole milliseconds, 1.2 to 2 for example, so the timer is not set short of the
  // limit.
  deadline_ = timers_.schedule(std::chrono::ceil<std::chrono::milliseconds>(remaining), [this] {
    deadline_.reset();
    if (!lifetime_.isAlive() || !state().isRunning) return;
    // As in stopTask, the planner or browser call still in flight must not act on the ended task.
    generation_.advance();
    addLog(QStringLiteral("Task stopped at the %1-second time limit.").arg(kRunningTimeLimit.count()));
    endTask({.clearPermission = true});
  });
}

// Letting go of the handle is the whole cancellation, and with no timer set it does nothing, so
// callers need not check.
void AgentNotifier::cancelDeadline() { deadline_.reset(); }

const foundation::Provider<std::shared_ptr<AgentNotifier>> agentProvider(
    QStringLiteral("agentProvider"), [](foundation::Ref& ref) {
      auto notifier = std::make_shared<AgentNotifier>();
      // The callback shares ownership, so the notifier is still there when it runs. Disposing
      // explicitly stops the task's timer and waits at once, even if others still hold the
      // pointer.
      ref.onDispose([notifier] { notifier->dispose(); });
      return notifier;
    });

}  // namespace varnel::app
