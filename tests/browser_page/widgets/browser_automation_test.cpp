/*
 * Checks that a workflow run stops early when the agent task around it ends, and runs to its end
 * when the task goes on. The fixture builds a provider container with storage in memory and an
 * agent whose planner waits on plan_, so the test decides when and how the task ends. In each row
 * the first of two steps is held open, the task is ended or left alone, and the step is then
 * released. The run's status and the list of steps that ran show the outcome.
 */
#include "varnel/browser/page/browser_automation.h"
#include "app_container.h"
#include "event_wait.h"
#include "foundation/async/completion.h"
#include "foundation/errors.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/services/browser_automation_store.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using foundation::async::Completion;
using varnel::services::AutomationStatus;
using varnel::services::AutomationWorkflow;
using varnel::services::AutomationWorkflowAction;
using varnel::services::AutomationWorkflowStep;
using varnel::services::AutomationWorkflowStepResult;
using namespace Qt::StringLiterals;

// The browser page's automations over the app's storage in memory and an agent whose planning the
// test answers.
class BrowserAutomationTest : public ::testing::Test {
 public:
  BrowserAutomationTest() {
    app_.installOn(container_);
    container_.overrideWith(
        varnel::app::secureStorageProvider,
        [this](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secure_; });
    container_.overrideWith(varnel::app::agentProvider, [this](foundation::Ref&) { return agent_; });
    agent_->setPlanner(
        [plan = plan_](varnel::agent::AgentPlanningContext) -> QCoro::Task<varnel::agent::AgentDecision> {
          if (!co_await plan.wait()) throw foundation::StateError(u"The planner failed."_s);
          varnel::agent::AgentDecision decision;
          decision.summary = u"Done."_s;
          decision.success = true;
          co_return decision;
        });
    AutomationWorkflow workflow;
    workflow.id = u"f"_s;
    workflow.name = u"Morning pages"_s;
    // Two steps are the least that can show a stop: the first is held open, and the second shows
    // whether the run went on.
    for (const QString& id : {u"s0"_s, u"s1"_s}) {
      AutomationWorkflowStep step;
      step.id = id;
      step.label = u"Open"_s;
      step.action = AutomationWorkflowAction::navigate;
      step.url = u"https://site.test/"_s;
      workflow.steps.append(step);
    }
    automation_ = std::make_unique<varnel::browser::BrowserAutomation>(
        container_, varnel::browser::BrowserAutomation::Page{});
    // Saved before a run can start, since runWorkflow is given only the id.
    test::runTask(automation_->store()->saveWorkflow(workflow));
  }

  test::AppContainer app_;
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  std::shared_ptr<varnel::app::AgentNotifier> agent_ = std::make_shared<varnel::app::AgentNotifier>();
  Completion<bool> plan_;
  foundation::ProviderContainer container_;
  // Declared last and so destroyed first, while the container it was built on still exists.
  std::unique_ptr<varnel::browser::BrowserAutomation> automation_;
};

// The status also tells the test what the agent should be doing after end has run: complete means
// the task is still running, paused means it has ended.
struct EndRow {
  const char* name;
  std::function<void(BrowserAutomationTest&)> end;
  AutomationStatus status;
};

TEST_F(BrowserAutomationTest, AWorkflowRunStopsWheneverTheAgentTaskEnds) {
  const EndRow rows[] = {
      {"the task keeps running", [](BrowserAutomationTest&) {}, AutomationStatus::complete},
      {"stopped", [](BrowserAutomationTest& t) { t.agent_->stopTask(); }, AutomationStatus::paused},
      {"finished with its answer", [](BrowserAutomationTest& t) { t.plan_.complete(true); },
       AutomationStatus::paused},
      {"failed to plan", [](BrowserAutomationTest& t) { t.plan_.complete(false); }, AutomationStatus::paused},
  };
  for (const EndRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Implementing the pure virtual TestBody lets the fixture be created as a local, so each row
    // has its own container, agent and plan_ and nothing completed in one row reaches the next.
    struct Fresh : BrowserAutomationTest {
      void TestBody() override {}
    } t;
    t.agent_->startTask(u"Run my morning pages"_s, false);
    ASSERT_TRUE(t.agent_->state().isRunning);
    QStringList ran;
    Completion<AutomationWorkflowStepResult> first;
    auto run = t.automation_->workflows()->runWorkflow(
        u"f"_s, [&ran, first](AutomationWorkflowStep step) -> QCoro::Task<AutomationWorkflowStepResult> {
          ran.append(step.id);
          if (step.id == u"s0") co_return co_await first.wait();
          co_return AutomationWorkflowStepResult{u"opened"_s, false};
        });
    // The task must end while s0 is under way, so the row's action waits until that step has
    // begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, test::kEventWaitMs));
    row.end(t);
    // The agent's new state has to be in place before s0 is released, or s1 could start before the
    // run learns that the task is over. For the row that keeps running, this holds at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return t.agent_->state().isRunning == (row.status == AutomationStatus::complete); },
        test::kEventWaitMs));
    first.complete({u"opened"_s, false});
    const auto result = test::runTask(std::move(run));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, row.status);
    // A step already under way is allowed to finish, so a paused run still lists s0 but not s1.
    EXPECT_EQ(ran, row.status == AutomationStatus::complete ? QStringList({u"s0"_s, u"s1"_s})
                                                            : QStringList{u"s0"_s});
    // In the first row the planner is still waiting, so the task is stopped before its fixture
    // goes away.
    t.agent_->stopTask();
  }
}

}  // namespace
