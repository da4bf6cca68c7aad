#include "foundation/async/sleep.h"
#include "foundation/async/spawn.h"
#include "varnel/agent/agent_page.h"
#include "varnel/agent/secret_field.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent/page_result_fields.h"
#include "varnel/browser/assistant/agent_chat_link.h"

namespace varnel::browser {

namespace {

// Why nothing was typed where the user clicked, in the user's words.
QString refusalOf(const foundation::Json& result) {
  const QString reason = textField(result, "reason").value_or(QString());
  if (reason == u"other site") return BrowserAgentRuntime::kFieldOfOtherSite;
  if (reason == u"over other site") return BrowserAgentRuntime::kFieldOverOtherSite;
  if (reason == u"elsewhere") return BrowserAgentRuntime::kKeysMoved;
  return BrowserAgentRuntime::kClickAField;
}

bool asksForAnswer(const AgentState& state) {
  return state.isRunning && state.currentTask && state.pendingUserInput &&
         state.pendingUserInput->kind == AgentUserInputKind::clarification;
}

}  // namespace

void BrowserAgentRuntime::typeReplyWhereClicked(std::optional<QString> text, std::function<bool()> shown) {
  const AgentState& state = services_.agent->state();
  if (!text || !asksForAnswer(state) || !taskTabId_) {
    typeIn_.reset();
    return;
  }
  const QString& question = state.pendingUserInput->question;
  if (typeIn_ && typeIn_->taskId == state.currentTask->id && typeIn_->question == question &&
      typeIn_->tabId == *taskTabId_) {
    typeIn_->text = *text;
    typeIn_->shown = std::move(shown);
    return;
  }
  typeIn_.reset();
  typeIn_ =
      TypeIn{*text, state.currentTask->id, question, *taskTabId_, std::move(shown), ++typeInGeneration_};
  typeIn_->clicks = host_.watchUserClicks(*taskTabId_, [this](QPointF at) {
    foundation::spawn(typeWhereClicked(at), QStringLiteral("Typing an answer where the user clicked"));
  });
}

QCoro::Task<void> BrowserAgentRuntime::typeWhereClicked(QPointF at) {
  if (!typeIn_) co_return;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const quint64 generation = typeIn_->generation;
  const QString tabId = typeIn_->tabId;
  // The page answers once it handled the click; until then its answer is pending.
  const QString token = QStringLiteral("type-in-%1-%2").arg(generation).arg(++typeInClicks_);
  const QString start = agent::AgentPage::startAsync(token, agent::AgentPage::fieldWithKeys(at));
  const QString poll = agent::AgentPage::pollAsync(token);
  foundation::Json result = agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tabId, start));
  for (int polls = 0; polls < kClickCheckPolls && alive && isTrueField(result, "pending"); ++polls) {
    co_await foundation::async::sleep(kClickCheckInterval, *services_.timers);
    if (!alive) co_return;
    result = agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tabId, poll));
  }
  if (!alive || !typeIn_ || typeIn_->generation != generation || !host_.mounted()) co_return;
  const AgentState& state = services_.agent->state();
  if (!asksForAnswer(state) || state.currentTask->id != typeIn_->taskId ||
      state.pendingUserInput->question != typeIn_->question) {
    typeIn_.reset();
    co_return;
  }
  if (!isTrueField(result, "field")) {
    host_.showNotice(refusalOf(result));
    co_return;
  }
  // The keys go where the user's typing would go, only while the page has them and the user sees what
  // is typed.
  if (!host_.pageHasKeys(tabId) || !typeIn_->shown || !typeIn_->shown()) co_return;
  const QString text = typeIn_->text;
  typeIn_.reset();
  host_.pressKeys(tabId, text);
  services_.agent->resumeWithUserInput(kTypedIntoThePage);
}

QCoro::Task<bool> BrowserAgentRuntime::taskPageHoldsSecrets() {
  if (!taskTabId_) co_return true;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const std::optional<QString> raw =
      co_await host_.evaluateJsOnTab(*taskTabId_, agent::AgentPage::findSecretFields());
  if (!alive) co_return true;
  co_return agent::SecretField::holdsSecrets(agent::AgentPage::decodeResult(raw));
}

}  // namespace varnel::browser
