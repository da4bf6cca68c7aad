#pragma once

#include "varnel/agent/agent_decision.h"
#include "varnel/agent/agent_planning_context.h"
#include "varnel/services/automation_form_field.h"
#include "varnel_core/agent_action.h"
#include "varnel_core/agent_policy_decision.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::app {
class AgentNotifier;
}

namespace varnel::browser {

// What a saved-workflow step needs of the browser page besides the tools' own host: loading an address,
// installing the step's page observation for the task's later page tools, the form review, and an agent
// of its own for a saved request. The browser page implements it; tests fake it.
class WorkflowStepHost {
 public:
  virtual ~WorkflowStepHost() = default;

  // Raises the page's sentence for an address it refuses.
  virtual QCoro::Task<void> navigateTo(BrowserTab tab, QString url) = 0;
  // Later page tools of the running task verify against this nonce and address.
  virtual void setObservation(const QString& nonce, const QString& url) = 0;
  // Opens the form review on `tab` with `preset` as the values offered; the number of values filled, or
  // nothing when the review was dismissed or nothing could be filled.
  virtual QCoro::Task<std::optional<int>> reviewAndFillForm(BrowserTab tab,
                                                            QList<services::AutomationFormField> preset,
                                                            quint64 session) = 0;

  // The page's planning step, action executor and safety check, for an agent apart from the app's that
  // works in the running task's tab.
  virtual QCoro::Task<agent::AgentDecision> planStep(agent::AgentPlanningContext context) = 0;
  virtual QCoro::Task<std::optional<QString>> executeAction(AgentAction action,
                                                            std::shared_ptr<app::AgentNotifier> actor) = 0;
  virtual std::optional<AgentPolicyDecision> checkPolicy(const AgentAction& action,
                                                         const app::AgentNotifier& actor) const = 0;
  // While the saved request runs, the page treats it as a direct command (or not) and lets the agent
  // reach `url`; gives the direct-command flag it replaced.
  virtual bool beginSavedRequest(bool directCommand, const QString& url) = 0;
  virtual void endSavedRequest(bool directCommand) = 0;
  // Asks the user about `actor`'s pending action and approves or denies it.
  virtual QCoro::Task<void> showPermissionPrompt(QString actionId,
                                                 std::shared_ptr<app::AgentNotifier> actor) = 0;
};

}  // namespace varnel::browser
