#include "varnel/agent/agent_page.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent/page_result_fields.h"
#include "varnel/browser/assistant/agent_chat_link.h"

namespace varnel::browser {

namespace {

// Why nothing was typed, in the user's words.
QString failureOf(const foundation::Json& result) {
  const QString reason = textField(result, "reason").value_or(QString());
  if (reason == u"gone") return BrowserAgentRuntime::kSecretFieldGone;
  if (reason == u"refused") return BrowserAgentRuntime::kSecretFieldRefused;
  const foundation::Json* limit =
      result.is_object() && result.contains("maxLength") ? &result["maxLength"] : nullptr;
  if (reason == u"short" && limit && limit->is_number_integer() && limit->get<qint64>() > 0)
    return BrowserAgentRuntime::kSecretFieldTooShort.arg(limit->get<qint64>());
  return BrowserAgentRuntime::kSecretFieldChanged;
}

}  // namespace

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
  const foundation::Json result = agent::AgentPage::decodeResult(raw);
  if (!isTrueField(result, "success")) {
    host_.showNotice(failureOf(result));
    co_return;
  }
  // What the AI hears instead of the answer.
  services_.agent->resumeWithUserInput(QStringLiteral("I typed it into the page's ") + kind +
                                       QStringLiteral(" field myself."));
}

}  // namespace varnel::browser
