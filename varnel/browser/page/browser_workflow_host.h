#pragma once

#include "varnel/browser/agent_tools/workflow_step_host.h"

#include <QPointer>

namespace varnel::browser {

class VarnelBrowser;

// The browser page as a saved workflow's steps see it: its navigation, the agent runtime's planning,
// actions, checks and prompts. Once the page is gone every step fails with "Task stopped.".
class BrowserWorkflowHost final : public WorkflowStepHost {
 public:
  explicit BrowserWorkflowHost(VarnelBrowser& browser) : browser_(&browser) {}

  QCoro::Task<void> navigateTo(BrowserTab tab, QString url) override;
  void setObservation(const QString& nonce, const QString& url) override;
  QCoro::Task<std::optional<int>> reviewAndFillForm(BrowserTab tab,
                                                    QList<services::AutomationFormField> preset,
                                                    quint64 session) override;
  QCoro::Task<agent::AgentDecision> planStep(agent::AgentPlanningContext context) override;
  QCoro::Task<std::optional<QString>> executeAction(AgentAction action,
                                                    std::shared_ptr<app::AgentNotifier> actor) override;
  std::optional<AgentPolicyDecision> checkPolicy(const AgentAction& action,
                                                 const app::AgentNotifier& actor) const override;
  bool beginSavedRequest(bool directCommand, const QString& url) override;
  void endSavedRequest(bool directCommand) override;
  QCoro::Task<void> showPermissionPrompt(QString actionId,
                                         std::shared_ptr<app::AgentNotifier> actor) override;

 private:
  // The page, or "Task stopped." once it is gone.
  VarnelBrowser& browser() const;

  QPointer<VarnelBrowser> browser_;
};

}  // namespace varnel::browser
