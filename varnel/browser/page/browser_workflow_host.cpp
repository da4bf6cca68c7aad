/*
 * Passes the steps of a saved workflow on to the browser page, its form assistant and its agent
 * runtime, keeping nothing but a guarded pointer to the page. Most calls reach the page through
 * browser(), which throws once the page is gone. checkPolicy() and endSavedRequest() test the
 * pointer themselves and do not throw for a missing page.
 */
#include "varnel/browser/page/browser_workflow_host.h"

#include "foundation/errors.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/form_assistant/local_form_assistant.h"
#include "varnel/browser/page/varnel_browser.h"

namespace varnel::browser {

// The plain methods throw this straight at their caller; in the coroutines it is held in the task
// and thrown when that is awaited.
VarnelBrowser& BrowserWorkflowHost::browser() const {
  if (!browser_) throw foundation::StateError(AgentToolErrors::kTaskStopped);
  return *browser_;
}

QCoro::Task<void> BrowserWorkflowHost::navigateTo(BrowserTab tab, QString url) {
  co_await browser().navigateTo(std::move(tab), std::move(url));
}

void BrowserWorkflowHost::setObservation(const QString& nonce, const QString& url) {
  browser().agentRuntime().setObservation(nonce, url);
}

QCoro::Task<std::optional<int>> BrowserWorkflowHost::reviewAndFillForm(
    BrowserTab tab, QList<services::AutomationFormField> preset, quint64 session) {
  LocalFormAssistant& assistant = browser().formAssistant();
  // The assistant takes an optional list, and this one is always present: an empty preset goes on
  // as an empty list, not as nullopt.
  std::optional<QList<services::AutomationFormField>> offered = std::move(preset);
  co_return co_await assistant.reviewAndFillForm(std::move(tab), session, std::move(offered));
}

QCoro::Task<agent::AgentDecision> BrowserWorkflowHost::planStep(agent::AgentPlanningContext context) {
  co_return co_await browser().agentRuntime().planBrowserStep(std::move(context));
}

QCoro::Task<std::optional<QString>> BrowserWorkflowHost::executeAction(
    AgentAction action, std::shared_ptr<app::AgentNotifier> actor) {
  co_return co_await browser().agentRuntime().executeAgentAction(std::move(action), std::move(actor));
}

std::optional<AgentPolicyDecision> BrowserWorkflowHost::checkPolicy(const AgentAction& action,
                                                                    const app::AgentNotifier& actor) const {
  // A missing page gives no decision here instead of an error, so a caller must not read nullopt
  // as permission granted by the runtime.
  if (!browser_) return std::nullopt;
  return browser_->agentRuntime().checkPolicy(action, &actor);
}

bool BrowserWorkflowHost::beginSavedRequest(bool directCommand, const QString& url) {
  return browser().agentRuntime().beginSavedRequest(directCommand, url);
}

void BrowserWorkflowHost::endSavedRequest(bool directCommand) {
  // Does nothing once the page is gone, so it can also be called while a "Task stopped." error is
  // being handled without raising another.
  if (browser_) browser_->agentRuntime().endSavedRequest(directCommand);
}

QCoro::Task<void> BrowserWorkflowHost::showPermissionPrompt(QString actionId,
                                                            std::shared_ptr<app::AgentNotifier> actor) {
  co_await browser().agentRuntime().showAgentPermissionPrompt(std::move(actionId), std::move(actor));
}

}  // namespace varnel::browser
