/*
 * Runs whole agent tasks against a scripted planner and executor on a fake clock, and checks the
 * activity log, progress line, plan steps and action statuses they leave. A test queues planner
 * and executor replies first and then starts the task, because the task runs on at once until it
 * ends or has to wait for a reply, a permission, user input or time. From there the test approves,
 * answers, pauses or advances the timers. The tests pin down the limits on corrections, actions
 * and time, the choice between planning again and ending, and what the user's approvals and
 * answers carry over.
 */
#include "agent_fakes.h"
#include "agent_test_support.h"

#include "foundation/clock.h"
#include "foundation/preferences/memory_preference_store.h"
#include "run_task.h"
#include "varnel/agent/agent_conditions.h"
#include "varnel/agent/agent_plan_validation_exception.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/security/agent_audit_store.h"
#include "varnel/security/agent_policy_violation.h"
#include "varnel/security/agent_safety_policy.h"
#include "varnel/security/agent_tool_gateway.h"

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using test::act;
using test::ask;
using test::done;
using test::makeAction;
using test::planOf;
using test::q;
using varnel::AgentAction;
using varnel::AgentActionStatus;
using varnel::AgentActionType;
using varnel::AgentPermission;
using varnel::AgentPlanStepStatus;
using varnel::AgentPolicyDecision;
using varnel::AgentUserInputKind;
using varnel::app::AgentNotifier;

namespace {

const QString kObserving = q("Observing the page and choosing the next step…");

class AgentTask : public ::testing::Test {
 protected:
  // Builds a new notifier on every call, so one test can run several tasks without state from the
  // last. Queued planner and executor replies survive the call, so a test that loops resets them
  // itself. The listener and the policy go in before startTask, which may run the whole task
  // before it returns; anything installed later would miss it.
  void start(const char* request = "find a kettle", bool withPlanner = true, bool approved = false) {
    agent_ = std::make_unique<AgentNotifier>(
        executor_.callback(), withPlanner ? planner_.callback() : AgentNotifier::Planner{},
        varnel::app::AgentNotifierEnvironment{&timers_, &clock_, varnel::agent::AgentLiteService(ids())});
    progressSeen_.clear();
    listening_ = agent_->listen([this](const varnel::AgentState& s) {
      // State changes that leave the summary alone also reach this listener, so a repeat of the
      // last summary is skipped.
      if (s.progressSummary && (progressSeen_.isEmpty() || progressSeen_.last() != *s.progressSummary)) {
        progressSeen_.append(*s.progressSummary);
      }
    });
    agent_->setPolicyCheck(policy_);
    agent_->startTask(q(request), approved);
  }
  // These ids reach the notifier through the lite service, which plans the task when start() is
  // told to leave the planner out. The first action is then local-1.
  static varnel::agent::AgentLiteService::IdGenerator ids() {
    return [next = std::make_shared<int>(0)] { return QStringLiteral("local-%1").arg(++*next); };
  }
  const varnel::AgentState& state() const { return agent_->state(); }
  QStringList log() const { return state().activityLog; }
  QString progress() const { return state().progressSummary.value_or(QString()); }
  // Needs a current task and an index within its actions; neither is checked here.
  AgentActionStatus statusOf(int index) const { return state().currentTask->actions.at(index).status; }
  QList<AgentPlanStepStatus> planStatuses() const {
    QList<AgentPlanStepStatus> statuses;
    for (const auto& step : state().visiblePlan) statuses.append(step.status);
    return statuses;
  }
  static AgentAction read(const char* id, const char* description = "Read the page") {
    return makeAction(q(id), AgentActionType::readPage, q(description));
  }

  // Declaration order matters: the timers take the clock's address, and the planner and executor
  // take the timers, so each must be built after what it uses. Destruction runs backwards, which
  // ends the subscription before the notifier and the notifier before the scripts it calls.
  foundation::FakeClock clock_;
  foundation::async::FakeTimerSource timers_{&clock_};
  test::ScriptedPlanner planner_{timers_};
  test::ScriptedExecutor executor_{timers_};
  std::unique_ptr<AgentNotifier> agent_;
  foundation::Subscription listening_;
  // Keeps summaries that a later step overwrites, which the final state can no longer show.
  QStringList progressSeen_;
  // Empty unless a test fills it before start(), which hands it to the notifier. Empty means the
  // task runs with no policy check.
  AgentNotifier::PolicyCheck policy_;
};

// The whole path of one approved action: plan, confirmation, gateway records, one run, completion.
TEST_F(AgentTask, AConfirmedClickRunsOnceThroughTheGatewayAndTheTaskCompletes) {
  foundation::MemoryPreferenceStore prefs;
  test::HeldStore held(&prefs);
  varnel::security::AgentAuditStore audit(held.source(), clock_);
  const varnel::security::AgentToolGateway gateway([&audit](QString tool, QString decision, QString category,
                                                            bool confirmed, std::optional<bool> success) {
    return audit.record(tool, decision, category, confirmed, success);
  });
  // Builds the context afresh on every call, so actionConfirmed tells whether the user has
  // approved by that moment. The policy check and the gateway share this function: the same click
  // is unconfirmed when first proposed and confirmed once approveAction has run.
  const auto context = [this](const AgentAction& action) {
    varnel::security::AgentAuthorizationContext c;
    c.authorizedUserContext = agent_->authorizedUserContext();
    c.currentUrl = q("https://shop.example/list");
    c.taskTabId = c.activeTabId = q("tab-1");
    c.allowedDestinations = {q("https://shop.example/list"), q("https://shop.example/item/7")};
    // The click names element p3, and this entry gives the link behind it, whose address is also
    // among the allowed destinations above.
    c.observedElements.insert(
        q("p3"),
        test::json(
            R"({"label":"Blue kettle","url":"https://shop.example/item/7","role":"a","type":"link"})"));
    c.observedUrl = c.currentUrl;
    c.actionConfirmed = agent_->isActionConfirmed(action);
    return c;
  };
  int runs = 0;
  const AgentAction click = makeAction(q("a1"), AgentActionType::click, q("Open the kettle page"),
                                       {{q("elementId"), q("p3")}}, true);
  // Three replies make up the task: publish two steps, click as part of step 0, then finish with
  // the answer.
  planner_.then(planOf({q("Find the kettle"), q("Report its price")}));
  planner_.then(act(click, 0));
  planner_.then(done(q("The kettle costs 20 EUR.")));

  // The fixture's start() would connect the scripted executor, so the notifier is built by hand to
  // send actions through the gateway instead.
  agent_ = std::make_unique<AgentNotifier>(
      [&](AgentAction action) {
        // The context is passed as a function, not a value, so the gateway can ask for the current
        // one. The inner lambda holds its own copy of the action, while runs is counted in the
        // test's local variable.
        return gateway.execute(
            action, [&context, action] { return context(action); },
            [&runs]() -> QCoro::Task<std::optional<QString>> {
              ++runs;
              co_return q("Opened https://shop.example/item/7");
            });
      },
      planner_.callback(), varnel::app::AgentNotifierEnvironment{.timers = &timers_, .clock = &clock_});
  agent_->setPolicyCheck([&context](const AgentAction& action) {
    return std::optional(varnel::security::AgentSafetyPolicy::evaluate(action, context(action)));
  });
  agent_->startTask(q("Find the blue kettle on shop.example and tell me its price"), false);

  // The task has already planned and proposed the click by the time startTask returns, and it now
  // waits with nothing run.
  ASSERT_EQ(state().pendingPermissionActionId, q("a1"));
  EXPECT_EQ(progress(), q("Waiting for permission: Open the kettle page"));
  EXPECT_EQ(runs, 0);
  agent_->approveAction(q("a1"));

  // Approval carries the task on to its end before approveAction returns, so no timer has to be
  // advanced.
  EXPECT_EQ(runs, 1);
  // The observing line appears once for each planner call: before the plan, before the click and
  // before the final answer.
  EXPECT_EQ(log(), QStringList({q("Task started"), kObserving, kObserving,
                                q("Waiting for permission to: Open the kettle page"),
                                q("Action approved once"), q("Running: Open the kettle page"),
                                q("Completed: Opened https://shop.example/item/7"), kObserving,
                                q("The kettle costs 20 EUR.")}));
  EXPECT_FALSE(state().isRunning);
  EXPECT_TRUE(state().completedSuccessfully);
  EXPECT_EQ(state().completionSummary, q("The kettle costs 20 EUR."));
  EXPECT_EQ(progress(), q("Task completed."));
  // The click belonged to step 0 and no action named step 1; finishing the task completes that
  // step as well.
  EXPECT_EQ(planStatuses(), QList({AgentPlanStepStatus::completed, AgentPlanStepStatus::completed}));
  EXPECT_EQ(statusOf(0), AgentActionStatus::completed);

  // One action leaves two records. The first has a null success because the outcome is not known
  // when the action starts; the second carries the result.
  const QList<foundation::Json> records = test::runTask(audit.events());
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[0]["category"], "started");
  EXPECT_EQ(records[0]["confirmed"], true);
  EXPECT_TRUE(records[0]["success"].is_null());
  EXPECT_EQ(records[1]["category"], "executed");
  EXPECT_EQ(records[1]["success"], true);
}

TEST_F(AgentTask, APlanNeedsTwoToSixTitlesOfAtMost120Characters) {
  // The first title gets the length in longest and the others have five characters, so one title
  // alone can break the length rule. The rows sit on both sides of each limit: 1 and 2 titles, 6
  // and 7 titles, 120 and 121 characters.
  struct Case {
    int titles;
    int longest;
    bool published;
  };
  for (const Case c :
       {Case{1, 10, false}, Case{2, 10, true}, Case{6, 120, true}, Case{7, 10, false}, Case{3, 121, false}}) {
    QStringList titles;
    for (int i = 0; i < c.titles; ++i) titles.append(QString(i == 0 ? c.longest : 5, QLatin1Char('t')));
    // Drops what the previous case left, so contexts.at(1) below is this case's second planner
    // call.
    planner_.reset();
    planner_.then(planOf(titles));
    planner_.then(done(q("Done.")));
    start();
    SCOPED_TRACE(c.titles);
    if (c.published) {
      EXPECT_EQ(state().visiblePlan.size(), c.titles);
      // Entries 0 and 1 are the start and the first observing line. An accepted plan adds no line
      // of its own, so the next observation follows directly.
      EXPECT_EQ(log().at(2), kObserving);
    } else {
      EXPECT_EQ(log().mid(2, 2),
                QStringList({q("Plan rejected: The task plan is invalid."),
                             q("Preparing a corrected plan (1/2 for this step, 1/8 for this task).")}));
      // The reason for the refusal travels to the planner in the next context, which is how it
      // learns what to correct.
      EXPECT_EQ(
          planner_.contexts.at(1).hostValidationFeedback,
          q("The previous proposal was rejected before execution. Publish 2 to 6 nonempty user-facing plan "
            "steps of at most 120 characters each."));
      // A refused plan is not shown in part: three steps are visible whether 1 or 7 titles were
      // proposed.
      EXPECT_EQ(state().visiblePlan.size(), 3);
    }
    EXPECT_TRUE(state().completedSuccessfully);
  }
}

// Five planner calls: a plan, a second plan that is refused, an action, a late plan that is
// refused, and the end. Once the first plan is accepted, the context says that no further plan is
// available, and running an action does not reopen that choice.
TEST_F(AgentTask, ASecondPlanOrAPlanAfterAnActionIsRejected) {
  planner_.then(planOf({q("One"), q("Two")}));
  planner_.then(planOf({q("Again"), q("Two")}));
  planner_.then(act(read("a1")));
  planner_.then(planOf({q("Late"), q("Two")}));
  planner_.then(done(q("Done.")));
  executor_.then(q("text"));
  start();
  EXPECT_TRUE(planner_.contexts.at(0).planRefinementAvailable);
  EXPECT_FALSE(planner_.contexts.at(1).planRefinementAvailable);
  const QStringList lines = log();
  EXPECT_EQ(lines.count(q("Plan rejected: The task plan has already been published.")), 2);
  EXPECT_TRUE(lines.contains(q("Preparing a corrected plan (1/2 for this step, 2/8 for this task).")));
  EXPECT_EQ(state().visiblePlan.at(0).title, q("One"));
  // An accepted action resets the step's count; the task's count runs on.
  EXPECT_EQ(planner_.contexts.at(4).results, QStringList({q("Completed: text")}));
  // The refusal of the second plan was passed on with the third call. Accepting the action cleared
  // it, so the fourth call starts without feedback.
  EXPECT_FALSE(planner_.contexts.at(3).hostValidationFeedback);
}

// An unusable step index and a validation exception from the planner count towards the same limit.
// Steps 5 and -1 both lie outside the visible plan. Two corrections are allowed within a step, so
// the third refusal ends the task, and its closing line repeats the last reason.
TEST_F(AgentTask, ThreeRejectionsInOneStepEndTheTaskWithoutRunningAnything) {
  planner_.then(act(read("a1"), 5));
  planner_.thenFail(varnel::agent::AgentPlanValidationException(q("Invalid agent amount."),
                                                                q("invalid_amount"), q("Use 1 to 5000.")));
  planner_.then(act(read("a1"), -1));
  start();
  EXPECT_EQ(
      log(),
      QStringList({q("Task started"), kObserving, q("Plan rejected: The selected plan step is unavailable."),
                   q("Preparing a corrected plan (1/2 for this step, 1/8 for this task)."), kObserving,
                   q("Plan rejected: Invalid agent amount."),
                   q("Preparing a corrected plan (2/2 for this step, 2/8 for this task)."), kObserving,
                   q("Plan rejected: The selected plan step is unavailable."),
                   q("The AI could not produce a valid browser step after two corrections for this "
                     "step. No rejected action was executed. Last refusal: The selected plan step is "
                     "unavailable.")}));
  EXPECT_TRUE(executor_.calls.isEmpty());
  EXPECT_FALSE(state().isRunning);
  EXPECT_EQ(progress(), log().last());
  // The step that was being worked on is left blocked rather than pending.
  EXPECT_EQ(planStatuses().first(), AgentPlanStepStatus::blocked);
}

TEST_F(AgentTask, TheNinthRejectionOverSeveralStepsEndsTheTask) {
  const auto reject = [this] {
    planner_.thenFail(
        varnel::agent::AgentPlanValidationException(q("Bad step."), q("invalid_arguments"), q("Fix it.")));
  };
  // Two refusals stay within the limit for a step, and the accepted read sets that count back to
  // zero. Four rounds therefore use 4 × 2 = 8 corrections of the task's limit without ending it.
  for (int step = 0; step < 4; ++step) {
    reject();
    reject();
    planner_.then(act(read(qPrintable(QStringLiteral("a%1").arg(step)))));
    executor_.then(q("read"));
  }
  // This is only the first refusal of its step, so the count for the whole task is what ends it.
  reject();
  start();
  EXPECT_TRUE(log().contains(q("Preparing a corrected plan (2/2 for this step, 8/8 for this task).")));
  EXPECT_EQ(log().last(),
            q("The task reached its limit of eight plan corrections. No rejected action was executed. Last "
              "refusal: Bad step."));
  EXPECT_EQ(executor_.calls.size(), 4);
  EXPECT_FALSE(state().isRunning);
}

TEST_F(AgentTask, TheFortyFirstActionStopsTheTaskAndIsNotAdded) {
  for (int i = 1; i <= 41; ++i) {
    planner_.then(act(read(qPrintable(QStringLiteral("a%1").arg(i)))));
    // The executor gets 40 replies for 41 proposals, because the last proposal must never reach
    // it. An empty result still counts as a successful run.
    if (i <= 40) executor_.then(QString());
  }
  start();
  // The limit is tested before the action joins the task, so the list holds what ran and not the
  // refused proposal.
  EXPECT_EQ(state().currentTask->actions.size(), 40);
  EXPECT_EQ(log().last(), q("Stopped at the 40-step limit. Review the page before continuing."));
  EXPECT_EQ(progress(), log().last());
  EXPECT_FALSE(state().isRunning);
  EXPECT_FALSE(state().completedSuccessfully);
}

// A repeated id is not treated as a refusal that the planner may correct. The task ends with the
// general planning message after the first action has run once.
TEST_F(AgentTask, AReusedActionIdIsAPlanningFailure) {
  planner_.then(act(read("a1")));
  planner_.then(act(read("a1")));
  executor_.then(q("ok"));
  start();
  EXPECT_EQ(log().last(),
            q("The agent could not plan the next step. Check your AI connection and try again."));
  EXPECT_EQ(executor_.calls.size(), 1);
}

TEST_F(AgentTask, AChangingPageIsInspectedAgainTwiceThenTheTaskEnds) {
  // A page that changes during observation fails the planner call itself. Two such failures lead
  // to a new inspection, counted 1/2 and 2/2, and the third ends the task.
  for (int i = 0; i < 3; ++i) planner_.thenFail(varnel::agent::AgentObservationChanged());
  start();
  EXPECT_EQ(
      log().mid(2),
      QStringList({q("The page changed. Inspecting it again before choosing a new step (1/2)."), kObserving,
                   q("The page changed. Inspecting it again before choosing a new step (2/2)."), kObserving,
                   q("The page kept changing. Wait until it settles and try again.")}));
}

TEST_F(AgentTask, AnUnavailablePageLetsThePlannerChooseAnotherSourceTwice) {
  for (int i = 1; i <= 3; ++i) {
    // Every attempt needs a new id, as a repeated one would end the task as a planning failure
    // before the navigation ran.
    planner_.then(act(makeAction(QStringLiteral("n%1").arg(i), AgentActionType::navigate, q("Open the shop"),
                                 {{q("url"), q("https://shop.example/")}})));
    executor_.thenFail(varnel::agent::AgentPageLoadUnavailable());
  }
  start();
  const QString failed = q("Failed: The requested page did not become ready. No page content was verified.");
  // All three navigations are logged as failed, but just the first two are followed by a new
  // choice. After the third, the failure line stays as both the last log entry and the progress
  // text.
  EXPECT_EQ(log().count(failed), 3);
  EXPECT_TRUE(
      log().contains(q("Page unavailable. Choosing another source or inspecting it again without repeating "
                       "the failed navigation (2/2).")));
  EXPECT_EQ(log().last(), failed);
  EXPECT_EQ(progress(), failed);
  EXPECT_FALSE(state().isRunning);
}

TEST_F(AgentTask, ExecutorFailuresDecideWhatFollows) {
  // The replans field tells whether the failure goes back to the planner or ends the task. When it
  // is false, the queued "Finished another way." must stay unused.
  struct Case {
    const char* name;
    AgentActionType type;
    std::exception_ptr failure;
    const char* failedLine;
    bool replans;
  };
  // A missing element and a policy denial with the code stale_page are worth a new look at the
  // page; another policy code is not. An unavailable page ends the task for a read, although a
  // navigation may try again. The last rows cover the wording: a leading "Exception:" and its
  // blanks are stripped, while a message of 181 characters or an exception without a user-facing
  // sentence gives the general line.
  const Case cases[] = {
      {"stale element", AgentActionType::click,
       std::make_exception_ptr(varnel::agent::AgentElementUnavailable()),
       "Failed: The requested page element is no longer available.", true},
      {"stale policy", AgentActionType::readPage,
       std::make_exception_ptr(varnel::security::AgentPolicyViolation(
           {AgentPermission::deny, q("stale_page"),
            q("The page changed after inspection. Review the action again.")})),
       "Failed: The page changed after inspection. Review the action again.", true},
      {"other policy", AgentActionType::readPage,
       std::make_exception_ptr(varnel::security::AgentPolicyViolation(
           {AgentPermission::deny, q("tab_changed"),
            q("The active tab changed. Start a task on the selected tab.")})),
       "Failed: The active tab changed. Start a task on the selected tab.", false},
      {"unavailable read", AgentActionType::readPage,
       std::make_exception_ptr(varnel::agent::AgentPageLoadUnavailable()),
       "Failed: The requested page did not become ready. No page content was verified.", false},
      {"state error", AgentActionType::readPage,
       std::make_exception_ptr(foundation::StateError(q("The agent safety record could not be saved."))),
       "Failed: The agent safety record could not be saved.", false},
      {"unsupported", AgentActionType::savePdf,
       std::make_exception_ptr(foundation::UnsupportedError(q("No printer."))), "Failed: No printer.", false},
      {"exception prefix", AgentActionType::readPage,
       std::make_exception_ptr(foundation::UserError(q("Exception:   Tab closed."))), "Failed: Tab closed.",
       false},
      {"too long", AgentActionType::readPage,
       std::make_exception_ptr(foundation::UserError(QString(181, QLatin1Char('x')))),
       "Failed: The browser could not complete this action.", false},
      {"no sentence", AgentActionType::readPage, std::make_exception_ptr(std::runtime_error("boom")),
       "Failed: The browser could not complete this action.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    planner_.reset();
    executor_.reset();
    planner_.then(act(makeAction(q("a1"), c.type, q("Do it"), {{q("elementId"), q("p1")}})));
    planner_.then(done(q("Finished another way.")));
    executor_.thenFail(c.failure);
    // The task starts already approved, so the click runs and fails instead of waiting for
    // permission.
    start("do it", true, true);
    EXPECT_EQ(statusOf(0), AgentActionStatus::failed);
    EXPECT_TRUE(log().contains(q(c.failedLine)));
    if (c.replans) {
      EXPECT_EQ(log().last(), q("Finished another way."));
    } else {
      EXPECT_EQ(log().last(), q(c.failedLine));
      EXPECT_EQ(progress(), q(c.failedLine));
      EXPECT_FALSE(state().completedSuccessfully);
    }
  }
}

TEST_F(AgentTask, ActionsGet45SecondsAndLongRunningTypesTenMinutes) {
  planner_.then(act(read("a1")));
  // The reply is held back and completed by hand later, so the timeout comes first.
  const auto late = executor_.thenHold();
  start();
  // The limit is met exactly: at 44 seconds the task still runs, and one more second fails the
  // action and ends the task.
  timers_.advance(44s);
  EXPECT_TRUE(state().isRunning);
  timers_.advance(1s);
  EXPECT_EQ(log().last(), q("Failed: The browser action did not finish within 45 seconds."));
  EXPECT_FALSE(state().isRunning);
  // The executor answers after its action was given up. The reply must not add a line or revive
  // the task.
  late.complete({q("late"), nullptr});
  EXPECT_EQ(log().last(), q("Failed: The browser action did not finish within 45 seconds."));

  planner_.reset();
  planner_.then(act(makeAction(q("w1"), AgentActionType::runWorkflow, q("Run the saved task"),
                               {{q("name"), q("Weekly")}})));
  planner_.then(done(q("Done.")));
  // The workflow takes 300 seconds, far beyond the 45 that ended the read above, and still
  // completes normally.
  executor_.thenAfter(300s, q("ran"));
  start("run my weekly task", true, true);
  agent_->approveAction(q("w1"));
  timers_.advance(300s);
  EXPECT_TRUE(log().contains(q("Completed: ran")));
  EXPECT_TRUE(state().completedSuccessfully);
}

// The planner has the same 45 seconds as an ordinary action, but its timeout shows the general
// planning message. A reply that arrives afterwards, even one that would finish the task, changes
// nothing.
TEST_F(AgentTask, APlannerThatDoesNotAnswerIn45SecondsEndsTheTask) {
  const auto held = planner_.thenHold();
  start();
  timers_.advance(45s);
  EXPECT_EQ(log().last(),
            q("The agent could not plan the next step. Check your AI connection and try again."));
  held.complete({done(q("Too late.")), nullptr});
  EXPECT_EQ(log().last(),
            q("The agent could not plan the next step. Check your AI connection and try again."));
}

TEST_F(AgentTask, APlannerResultAfterStopChangesNothing) {
  const auto held = planner_.thenHold();
  start();
  agent_->stopTask();
  EXPECT_EQ(log().last(), q("Task cancelled by user."));
  EXPECT_EQ(progress(), q("Task cancelled by user."));
  // A copy taken after the stop, to compare with once the held planner call has answered.
  const varnel::AgentState before = state();
  held.complete({act(read("a1")), nullptr});
  EXPECT_EQ(state().activityLog, before.activityLog);
  EXPECT_TRUE(state().currentTask->actions.isEmpty());
  EXPECT_TRUE(executor_.calls.isEmpty());
  // Stopping a task that has already stopped must not log the cancellation twice.
  agent_->stopTask();
  EXPECT_EQ(log().count(q("Task cancelled by user.")), 1);
}

TEST_F(AgentTask, PausedTimeDoesNotCountButSixHundredSecondsOfWorkEndTheTask) {
  // Twenty actions of 40 seconds make 800 seconds of work, more than the 600 allowed, while each
  // stays below its own limit of 45. The time limit of the task is therefore what ends it.
  for (int i = 1; i <= 20; ++i) {
    planner_.then(act(read(qPrintable(QStringLiteral("a%1").arg(i)))));
    executor_.thenAfter(40s, q("read"));
  }
  start();
  // At 420 seconds ten actions are done and the eleventh is 20 seconds into its run, so the pause
  // has to let that one settle.
  timers_.advance(420s);
  agent_->pauseTask();
  EXPECT_EQ(log().last(), q("Pausing after the current action settles."));
  EXPECT_EQ(progress(), q("Task paused."));
  timers_.advance(10min);
  EXPECT_TRUE(state().isRunning);
  // Still eleven calls after ten minutes: the running action was allowed to finish, but no twelfth
  // was started.
  EXPECT_EQ(executor_.calls.size(), 11);
  agent_->resumeTask();
  EXPECT_EQ(log().at(log().size() - 3), q("Task resumed."));
  // The work before the pause counts as 420 seconds, so 180 remain. After 179 the task still runs,
  // and the next second ends it. The time the eleventh action needed to settle during the pause
  // was not charged.
  timers_.advance(179s);
  EXPECT_TRUE(state().isRunning);
  timers_.advance(1s);
  EXPECT_FALSE(state().isRunning);
  EXPECT_EQ(log().last(), q("Task stopped at the 600-second time limit."));
  EXPECT_EQ(progress(), q("Task stopped at the 600-second time limit."));
  // The action interrupted by the limit would have answered within this minute. Its reply must not
  // follow the stop line.
  timers_.advance(60s);
  EXPECT_EQ(log().last(), q("Task stopped at the 600-second time limit."));
}

TEST_F(AgentTask, ApprovalsCoverOneActionOfOneTask) {
  std::optional<AgentAction> asked;
  planner_.then(
      act(makeAction(q("c1"), AgentActionType::click, q("Open A"), {{q("elementId"), q("p1")}}, true)));
  planner_.then(
      act(makeAction(q("c2"), AgentActionType::click, q("Open B"), {{q("elementId"), q("p2")}}, true)));
  executor_.then(q("opened"));
  start();
  // This policy asks for confirmation until the very action has been approved. With it, one
  // approval cannot cover the next click.
  agent_->setPolicyCheck([this](const AgentAction& action) -> std::optional<AgentPolicyDecision> {
    if (agent_->isActionConfirmed(action)) return AgentPolicyDecision::allowed();
    return AgentPolicyDecision{AgentPermission::confirm, q("review_required"), q("Approve?")};
  });
  agent_->stopTask();
  // The first task stopped while c1 was waiting, so its c2 proposal is still queued. The reset
  // clears it before both are queued again for the second task.
  planner_.reset();
  planner_.then(
      act(makeAction(q("c1"), AgentActionType::click, q("Open A"), {{q("elementId"), q("p1")}}, true)));
  planner_.then(
      act(makeAction(q("c2"), AgentActionType::click, q("Open B"), {{q("elementId"), q("p2")}}, true)));
  agent_->setPlanner(planner_.callback());
  agent_->startTask(q("open both"), false);
  const AgentAction first = state().currentTask->actions.at(0);
  EXPECT_FALSE(agent_->isActionConfirmed(first));
  agent_->approveAction(q("c1"));
  EXPECT_TRUE(agent_->isActionConfirmed(first));
  // The task now counts as approved for changes, yet c2 still waits below, because the policy's
  // demand for confirmation comes first.
  EXPECT_TRUE(state().taskMutationsApproved);
  // The copy keeps the id c1 but points to another element. An approval is tied to the arguments
  // as well as to the id, so it does not cover this copy.
  AgentAction changed = first;
  changed.arguments[q("elementId")] = q("p9");
  EXPECT_FALSE(agent_->isActionConfirmed(changed));
  EXPECT_EQ(state().pendingPermissionActionId, q("c2"));

  agent_->denyAction(q("c2"));
  EXPECT_EQ(log().last(), q("Action denied"));
  EXPECT_EQ(statusOf(1), AgentActionStatus::denied);
  planner_.then(done(q("Done.")));
  // A new task drops the approvals of the last one, so the same c1 counts as unconfirmed again.
  agent_->startTask(q("open both"), false);
  EXPECT_FALSE(agent_->isActionConfirmed(first));
}

// With no policy set, the notifier decides by itself. Approving c1 also lets c2 run without a
// question, although c2 is flagged for confirmation. Inserting a snippet is not covered by that
// approval and asks for its own.
TEST_F(AgentTask, WithoutAPolicyTheFirstApprovedChangeApprovesTheTasksLaterOrdinaryChanges) {
  planner_.then(
      act(makeAction(q("c1"), AgentActionType::click, q("Open A"), {{q("elementId"), q("p1")}}, true)));
  planner_.then(
      act(makeAction(q("c2"), AgentActionType::click, q("Open B"), {{q("elementId"), q("p2")}}, true)));
  planner_.then(act(makeAction(q("s1"), AgentActionType::insertSnippet, q("Insert the address"),
                               {{q("name"), q("Home")}, {q("elementId"), q("p3")}}, true)));
  executor_.then(q("opened A"));
  executor_.then(q("opened B"));
  start();
  EXPECT_EQ(state().pendingPermissionActionId, q("c1"));
  agent_->approveAction(q("c1"));
  EXPECT_TRUE(state().taskMutationsApproved);
  // Both clicks have run after a single approval, and the task now waits at the snippet.
  EXPECT_EQ(executor_.calls.size(), 2);
  EXPECT_EQ(state().pendingPermissionActionId, q("s1"));
  EXPECT_FALSE(log().contains(q("Waiting for permission to: Open B")));
}

TEST_F(AgentTask, ApprovingAWorkspaceCommandLeavesTheTasksChangesUnapproved) {
  executor_.then(q("ran"));
  // Without a planner the lite service makes the plan, and its first generated id goes to the
  // command.
  start("run git status", false);
  ASSERT_EQ(state().pendingPermissionActionId, q("local-1"));
  // An id that does not match the waiting action leaves the question open.
  agent_->approveAction(q("wrong-id"));
  EXPECT_EQ(state().pendingPermissionActionId, q("local-1"));
  agent_->approveAction(q("local-1"));
  // Approving a workspace command covers that command alone and does not open the way for later
  // changes to pages.
  EXPECT_FALSE(state().taskMutationsApproved);
  // No observing line or final answer follows, since the whole plan was known from the start. The
  // task ends once its last action is done, with a fixed summary.
  EXPECT_EQ(log().mid(log().size() - 4),
            QStringList({q("Action approved once"), q("Running: Proposed workspace command from request"),
                         q("Completed: ran"), q("Task completed.")}));
  EXPECT_TRUE(state().completedSuccessfully);
  EXPECT_EQ(state().completionSummary, q("Task completed."));
}

TEST_F(AgentTask, ProgressLinesOfScrollCartAndDownload) {
  // The line field is the progress text expected after the result, and stepCompleted tells whether
  // that result is enough to complete the plan step.
  struct Case {
    AgentActionType type;
    std::optional<QString> result;
    const char* line;
    bool stepCompleted;
  };
  // A successful return does not always prove the goal was reached. A scroll stopped at the
  // boundary, a pending download and an unverified cart leave the step open. The cart counts as
  // verified when cartVerified is the JSON value true; the string "true" and a missing result do
  // not count.
  const Case cases[] = {
      {AgentActionType::scroll, q("No scroll movement: boundary"),
       "The page did not scroll. Checking the available content.", false},
      {AgentActionType::scroll, q("Scrolled down 400 pixels."), "Completed: Do it", true},
      {AgentActionType::addToCart, q(R"({"cartVerified":true,"quantity":1})"),
       "Verified the requested item and quantity in the cart.", true},
      {AgentActionType::addToCart, q(R"({"cartVerified":"true"})"),
       "Cart action returned. The exact item still needs verification.", false},
      {AgentActionType::addToCart, std::nullopt,
       "Cart action returned. The exact item still needs verification.", false},
      {AgentActionType::download, q("Saved; completion is pending."),
       "Download started. Completion is still pending.", false},
      {AgentActionType::download, q("Saved report.pdf"), "Completed: Do it", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    planner_.reset();
    executor_.reset();
    planner_.then(planOf({q("First"), q("Second")}));
    planner_.then(act(makeAction(q("a1"), c.type, q("Do it")), 0));
    // Holding the next planner reply stops the task right after the first action, so the log can
    // be read at that point.
    const auto next = planner_.thenHold();
    executor_.then(c.result);
    executor_.thenHold();
    start("add the kettle to my cart", true, true);
    // The observing text has already replaced this line in the state, so it is looked up among the
    // recorded summaries.
    EXPECT_TRUE(progressSeen_.contains(q(c.line)));
    // The last entry is the observing line, so the result is the one before it. The log shows the
    // executor's own text and falls back to the description when there is none, whereas the
    // progress line shows the description: "Completed: Do it" against "Completed: Saved
    // report.pdf".
    EXPECT_EQ(log().at(log().size() - 2),
              q("Completed: ") + (c.result && !c.result->trimmed().isEmpty() ? *c.result : q("Do it")));
    // Moving on to step 1 settles what becomes of step 0. It ends as completed or goes back to
    // pending, but does not stay active. The second action is held by the executor, which keeps
    // step 1 active.
    next.complete({act(read("a2"), 1), nullptr});
    EXPECT_EQ(planStatuses().first(),
              c.stepCompleted ? AgentPlanStepStatus::completed : AgentPlanStepStatus::pending);
    EXPECT_EQ(planStatuses().last(), AgentPlanStepStatus::active);
  }
}

// A reply reaches the planner and the context that authorizes actions as the user gave it, once the
// redactor took out what it takes out of everything that leaves: nothing else is replaced on a guess
// ("94103" is a postcode as often as a code).
TEST_F(AgentTask, TheReplyReachesThePlannerAsTheUserGaveIt) {
  planner_.then(ask(AgentUserInputKind::clarification, q("Which ZIP code should the parcel go to?")));
  planner_.then(ask(AgentUserInputKind::clarification, q("Which model?")));
  planner_.then(done(q("Added.")));
  start("send the headphones to my sister", true, true);
  ASSERT_TRUE(state().isPaused);
  // The blanks around the code are trimmed, but the digits pass unchanged. The answer leads at
  // once to the next question, so the second reply can follow directly.
  agent_->resumeWithUserInput(q(" 94103 "));
  agent_->resumeWithUserInput(q("The WH-1000XM5, my password is hunter2"));

  const varnel::agent::AgentPlanningContext& last = planner_.contexts.last();
  ASSERT_EQ(last.userClarifications.size(), 2);
  EXPECT_EQ(last.userClarifications.first(),
            q("Which ZIP code should the parcel go to?\nUser answer: 94103"));
  EXPECT_EQ(last.userClarifications.last(),
            q("Which model?\nUser answer: The WH-1000XM5, my password=[REDACTED]"));
  // The context that authorizes actions consists of the request and the answers, one on each line,
  // without the questions. The planner's entries above pair each answer with its question instead.
  EXPECT_EQ(agent_->authorizedUserContext(),
            q("send the headphones to my sister\n94103\nThe WH-1000XM5, my password=[REDACTED]"));
}

TEST_F(AgentTask, ALoginWaitAndClarificationsFeedThePlannerAndTheAuthorizedContext) {
  planner_.then(act(makeAction(q("a1"), AgentActionType::addToCart, q("Add the phone"))));
  executor_.thenFail(varnel::agent::AgentSiteLoginRequired(q("https://shop.example/login?session=abc#x")));
  start("add the phone to my cart", true, true);
  EXPECT_TRUE(state().isPaused);
  ASSERT_TRUE(state().pendingUserInput);
  EXPECT_EQ(state().pendingUserInput->kind, AgentUserInputKind::login);
  // The query and the fragment are cut from the address before it is shown, so the session value
  // does not reach the state.
  EXPECT_EQ(state().pendingUserInput->siteUrl, q("https://shop.example/login"));
  // A typed answer does not end a wait for sign-in. The task stays paused until resumeAfterLogin
  // is called.
  agent_->resumeWithUserInput(q("I am signed in"));
  EXPECT_TRUE(state().isPaused);

  // Nine questions are one more than the planner's context keeps, so the oldest entries must drop
  // out.
  for (int i = 1; i <= 9; ++i) {
    planner_.then(ask(AgentUserInputKind::clarification,
                      i == 1 ? q("Which storage size?") : QStringLiteral("Question %1?").arg(i)));
  }
  planner_.then(done(q("Added.")));
  agent_->resumeAfterLogin();
  EXPECT_EQ(log().at(log().size() - 3), q("Task resumed after user input."));
  EXPECT_EQ(progress(), q("Which storage size?"));
  // A blank answer is ignored and the question remains open.
  agent_->resumeWithUserInput(q("   "));
  EXPECT_TRUE(state().isPaused);
  agent_->resumeWithUserInput(q(" 256 GB "));
  // The answer to the storage question can also be read on its own, trimmed.
  EXPECT_EQ(agent_->storageClarification(), q("256 GB"));
  for (int i = 2; i <= 9; ++i) agent_->resumeWithUserInput(QStringLiteral("answer %1").arg(i));

  const varnel::agent::AgentPlanningContext& last = planner_.contexts.last();
  // The sign-in report and nine answers make ten entries, of which the last eight are kept. The
  // report and the storage answer are gone, and question 2 comes first.
  ASSERT_EQ(last.userClarifications.size(), 8);
  EXPECT_EQ(last.userClarifications.first(), q("Question 2?\nUser answer: answer 2"));
  EXPECT_EQ(last.hostValidationFeedback,
            q("The user supplied the requested input. Read the userClarifications and fresh page "
              "observation. Continue "
              "the same task without replaying a failed or already completed mutation."));
  // The second planner call came right after the sign-in, when the report was still the first
  // entry.
  EXPECT_TRUE(planner_.contexts.at(1).userClarifications.first().startsWith(
      q("The user reports that website sign-in")));
  // The original request always leads, followed by answers 2 to 9. The words typed during the
  // sign-in wait are not part of it, and neither is the storage answer by now.
  QStringList expected{q("add the phone to my cart")};
  for (int i = 2; i <= 9; ++i) expected.append(QStringLiteral("answer %1").arg(i));
  EXPECT_EQ(agent_->authorizedUserContext(), expected.join(QLatin1Char('\n')));
  EXPECT_EQ(log().last(), q("Added."));
}

TEST_F(AgentTask, TheLogKeepsItsLastHundredLinesRedacted) {
  // With the planner held, the task adds no more lines of its own after the start and the first
  // observation.
  planner_.thenHold();
  start();
  for (int i = 1; i <= 100; ++i) agent_->addLog(QStringLiteral("line %1").arg(i));
  EXPECT_EQ(log().size(), 100);
  EXPECT_EQ(log().first(), q("line 1"));
  agent_->addLog(q("token password=hunter2"));
  EXPECT_EQ(log().first(), q("line 2"));
  EXPECT_FALSE(log().last().contains(q("hunter2")));
}

}  // namespace

namespace {

// The code decides what the notifier does next, and the message is what the user reads in the log.
AgentPolicyDecision refusal(const char* code, const char* message) {
  return {AgentPermission::deny, q(code), q(message)};
}

TEST_F(AgentTask, APolicyDenialEndsTheTaskAndAStalePageIsInspectedAgain) {
  std::optional<AgentPolicyDecision> decision;
  // The policy refers to the local variable, so a new value applies to the next start without
  // setting the policy again. It has to be assigned before start(), which passes it on.
  policy_ = [&decision](const AgentAction&) { return decision; };

  decision = refusal("secret_destination", "Open it manually.");
  planner_.then(act(read("a1")));
  start();
  EXPECT_EQ(statusOf(0), AgentActionStatus::denied);
  EXPECT_EQ(log().last(), q("Denied: Open it manually."));
  EXPECT_EQ(progress(), q("Denied: Open it manually."));

  planner_.reset();
  // For this code the first two refusals mark the action as failed and inspect the page again. The
  // third ends the task, and its action is marked denied. Every proposal has its own id so that
  // none fails as a repeat.
  decision = refusal("stale_page", "The page changed after inspection. Review the action again.");
  for (int i = 1; i <= 3; ++i) planner_.then(act(read(qPrintable(QStringLiteral("s%1").arg(i)))));
  start();
  EXPECT_EQ(log().count(q("Failed: The page changed after inspection. Review the action again.")), 2);
  EXPECT_TRUE(log().contains(q("The page changed. Inspecting it again before choosing a new step (2/2).")));
  EXPECT_EQ(log().last(), q("Denied: The page changed after inspection. Review the action again."));
  EXPECT_EQ(statusOf(0), AgentActionStatus::failed);
  EXPECT_EQ(statusOf(2), AgentActionStatus::denied);
  EXPECT_TRUE(executor_.calls.isEmpty());
}

TEST_F(AgentTask, AConfirmationRightBeforeTheRunIsARefusal) {
  int checks = 0;
  // The policy is asked twice for one action, when it is proposed and again just before it runs.
  // The first answer allows the read and the second asks for confirmation. At that late point the
  // request for approval ends the task as a denial instead of opening a question.
  policy_ = [&checks](const AgentAction&) -> std::optional<AgentPolicyDecision> {
    if (++checks == 1) return AgentPolicyDecision::allowed();
    return AgentPolicyDecision{AgentPermission::confirm, q("review_required"), q("Approve the read?")};
  };
  planner_.then(act(read("a1")));
  start();
  EXPECT_EQ(log().last(), q("Denied: Approve the read?"));
  EXPECT_TRUE(executor_.calls.isEmpty());
}

TEST_F(AgentTask, WithoutAnExecutorEveryActionFails) {
  // Both functions are empty: the lite service plans a single page read, which then fails because
  // nothing can carry it out.
  agent_ = std::make_unique<AgentNotifier>(
      AgentNotifier::Executor{}, AgentNotifier::Planner{},
      varnel::app::AgentNotifierEnvironment{&timers_, &clock_, varnel::agent::AgentLiteService(ids())});
  agent_->startTask(q("what is on this page?"), false);
  EXPECT_EQ(log(), QStringList({q("Task started"),
                                q("Running: Read current page context to assist with: what is on this page?"),
                                q("Failed: browser action executor is not connected."),
                                q("Task stopped because an action failed or was denied.")}));
  EXPECT_FALSE(state().isRunning);
}

TEST_F(AgentTask, TheAnswerPreviewFollowsTheRunningTaskOnly) {
  // The unanswered planner call keeps the task running, which the preview needs in order to be
  // accepted.
  const auto held = planner_.thenHold();
  start();
  const QString taskId = state().currentTask->id;
  // A preview that carries another task's id is dropped, so late text from an earlier task cannot
  // appear under this one.
  agent_->updateAnswerPreview(q("other-task"), q("ignored"));
  EXPECT_FALSE(state().answerPreview);
  // Text beyond 8000 characters is cut off: 9000 go in and 8000 are kept.
  agent_->updateAnswerPreview(taskId, QString(9000, QLatin1Char('a')));
  EXPECT_EQ(state().answerPreview->size(), 8000);
  EXPECT_EQ(progress(), q("Writing the answer…"));
  agent_->updateAnswerPreview(taskId, q("Card 4111 1111 1111 1111 is fine"));
  // The preview passes through redaction like the log, so the card number does not appear in it.
  EXPECT_FALSE(state().answerPreview->contains(q("4111 1111")));
  agent_->pauseTask();
  // A paused task ignores new preview text and keeps what it had.
  agent_->updateAnswerPreview(taskId, q("while paused"));
  EXPECT_NE(state().answerPreview, q("while paused"));
  // Clearing checks the task id as well, and it works while the task is paused.
  agent_->clearAnswerPreview(q("other-task"));
  EXPECT_TRUE(state().answerPreview);
  agent_->clearAnswerPreview(taskId);
  EXPECT_FALSE(state().answerPreview);
  held.complete({done(q("Done.")), nullptr});
}

}  // namespace
