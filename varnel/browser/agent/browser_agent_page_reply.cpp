#include "varnel/agent/agent_page.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent/page_result_fields.h"
#include "varnel/browser/assistant/agent_chat_link.h"

namespace varnel::browser {

QCoro::Task<void> BrowserAgentRuntime::typeReplyIntoPage(QString text, int field) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const quint64 s = session_;
  const AgentState& state = services_.agent->state();
  if (!state.isRunning || !state.pendingUserInput ||
      state.pendingUserInput->kind != AgentUserInputKind::clarification || field < 0 ||
      field >= state.pendingUserInput->secretFields.size() ||
      !state.pendingUserInput->secretFields.at(field).fillable() || !taskTabId_) {
    co_return;
  }
  if (host_.tabs().activeTabId != taskTabId_) {
    host_.showNotice(AgentChatLink::kReturnToTask);
    co_return;
  }
  const QString kind = state.pendingUserInput->secretFields.at(field).kind;
  const std::optional<QString> raw = co_await host_.evaluateJsOnTab(
      *taskTabId_, agent::AgentPage::typeIntoSecretField(observationNonce_, field, text));
  if (!alive || session_ != s || !host_.mounted()) co_return;
  if (!isTrueField(agent::AgentPage::decodeResult(raw), "success")) {
    host_.showNotice(kSecretFieldGone);
    co_return;
  }
  // What the AI hears instead of the answer.
  services_.agent->resumeWithUserInput(QStringLiteral("I typed it into the page's ") + kind +
                                       QStringLiteral(" field myself."));
}

}  // namespace varnel::browser
