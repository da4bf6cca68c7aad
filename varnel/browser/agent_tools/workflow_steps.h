#pragma once

#include "varnel/agent/agent_decision.h"
#include "varnel/agent/agent_planning_context.h"
#include "varnel/services/automation_runner_types.h"
#include "varnel/services/automation_workflow_step.h"
#include "varnel/services/observed_productivity_page.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace varnel::app {
class AgentNotifier;
}

namespace varnel::browser {

struct AgentToolContext;
class WorkflowStepHost;

// Carries out one step of a saved workflow in the active tab, inside the agent task that runs the
// workflow: loads the step's address, observes the page for the task's later tools, then verifies,
// captures, fills the saved draft after the user's review, or runs the saved request through an agent
// of its own. Raises the step's sentence when it cannot be done.
class WorkflowSteps {
 public:
  static constexpr std::chrono::milliseconds kPausePoll{200};
  static constexpr std::chrono::milliseconds kRequestPoll{100};

  WorkflowSteps(AgentToolContext& context, WorkflowStepHost& host) : context_(context), host_(host) {}

  QCoro::Task<services::AutomationWorkflowStepResult> execute(services::AutomationWorkflowStep step);

 private:
  // Returns once the app's agent is not paused; raises when the task of `session` ended meanwhile.
  QCoro::Task<void> waitWhilePaused(quint64 session);
  // The active tab read by the productivity page reader, its expected text checked.
  QCoro::Task<services::ObservedProductivityPage> readPage(services::AutomationWorkflowStep step,
                                                           quint64 session);
  QCoro::Task<void> fillDraft(services::AutomationWorkflowStep step, BrowserTab tab, QString observedUrl,
                              quint64 session);
  QCoro::Task<void> runRequest(QString request, BrowserTab tab, quint64 session);
  // The saved request's agent plans and acts only while the app's agent is not paused.
  QCoro::Task<agent::AgentDecision> planRequestStep(agent::AgentPlanningContext context, quint64 session);
  QCoro::Task<std::optional<QString>> executeRequestAction(AgentAction action, quint64 session,
                                                           std::weak_ptr<app::AgentNotifier> actor);

  AgentToolContext& context_;
  WorkflowStepHost& host_;
};

}  // namespace varnel::browser
