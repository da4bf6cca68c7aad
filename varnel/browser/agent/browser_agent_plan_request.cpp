/*
 * Fetches the text of the agent's next step as a stream and checks that the page it was planned
 * from still stands. The cloud client is asked first, and the backend may take over when the cloud
 * fails before sending any text. Both streams pass through one helper that limits the reply's size
 * and publishes previews at intervals. The session number given by the caller ties the work to one
 * run, and it is tested again after waits because the user may stop or restart the agent
 * meanwhile.
 */
#include "foundation/errors.h"
#include "varnel/agent/agent_conditions.h"
#include "varnel/agent/agent_page.h"
#include "varnel/agent/agent_plan_validation_exception.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent/page_result_fields.h"
#include "varnel/browser/assistant/agent_chat_link.h"
#include "varnel/browser/assistant/ai_failure_text.h"
#include "varnel/services/backend_chat_message.h"
#include "varnel/services/cloud_request_exception.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel/services/varnel_api.h"

#include <QCoroAsyncGenerator>

namespace varnel::browser {

namespace {

const QString kCloudCorrection = QStringLiteral(
    "Return one concise JSON browser step within 24000 characters. Use only supported action arguments and "
    "observed source URLs.");
const QString kBackendCorrection =
    QStringLiteral("Return one concise JSON browser step within the documented limits.");

}  // namespace

// Returns the complete reply or throws. Only a failure with no text received can move to the
// backend: an oversize reply, for instance, already holds text, so its validation error reaches
// the caller.
QCoro::Task<QString> BrowserAgentRuntime::requestPlan(quint64 s, foundation::Json body,
                                                      std::shared_ptr<services::OlvekCloudClient> client,
                                                      agent::AgentPlanningContext context,
                                                      QStringList sourceUrls) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  QString reply;
  // Clearing the time lets the first piece of this reply be previewed at once, however recent the
  // last preview of the previous one was.
  lastPreviewAt_.reset();
  std::exception_ptr failure;
  try {
    QCoro::AsyncGenerator<QString> stream = client->streamChat(
        body, kPlannerInstruction, {}, security::AiTransferKind::agent, context.sentAsTyped);
    auto piece = co_await stream.begin();
    while (piece != stream.end()) {
      if (!alive || !host_.mounted() || s != session_ || !agentRunning()) {
        client->cancel();
        throw foundation::StateError(kStopped);
      }
      appendPlanChunk(reply, *piece, kCloudCorrection, context, sourceUrls);
      co_await ++piece;
    }
  } catch (...) {
    // Kept for later because C++ allows no co_await inside a catch handler, and the fallback below
    // has to await.
    failure = std::current_exception();
  }
  if (!failure) co_return reply;
  // Comes before checkSession, which is a member call and needs the runtime to exist.
  if (!alive) throw foundation::StateError(kStopped);
  client->cancel();
  checkSession(s);
  const QString failureText = AiFailureText::textOf(failure);
  const bool guestLimit =
      failureText.contains(QLatin1String(services::CloudRequestException::kGuestLimitReached));
  // Reaching the guest limit is not worked around through the backend; it ends the task with its
  // own message below.
  if (reply.isEmpty() && !guestLimit && services_.privacy().backendEnabled)
    co_return co_await requestBackendPlan(s, std::move(body), std::move(context), std::move(sourceUrls));
  // The user hears why the task ended where it is not the AI connection, as an answer or a search from
  // the cloud's page says it.
  if (guestLimit) throw agent::AgentTaskBlocked(AiFailureText::kGuestLimit);
  if (failureText == services::kUntrustedCloudListener)
    throw agent::AgentTaskBlocked(services::kUntrustedCloudListener);
  std::rethrow_exception(failure);
}

QCoro::Task<QString> BrowserAgentRuntime::requestBackendPlan(quint64 s, foundation::Json body,
                                                             agent::AgentPlanningContext context,
                                                             QStringList sourceUrls) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const std::shared_ptr<services::VarnelApi> backend = co_await services_.backend();
  if (!alive) throw foundation::StateError(kStopped);
  checkSession(s);
  // Shared with the callback, so the slot outlives this coroutine if the backend still holds the
  // callback. The inner pointer also gives this request's abort an identity to compare with
  // backendAbort_.
  auto held = std::make_shared<std::shared_ptr<const std::function<void()>>>();
  const auto registerAbort = [this, alive, s, held](std::function<void()> abort) {
    *held = std::make_shared<const std::function<void()>>(std::move(abort));
    // An abort handed over after the runtime has gone is run at once, since nobody would be left
    // to call it.
    if (!alive) {
      (**held)();
      return;
    }
    backendAbort_ = *held;
    // The run may have ended before the backend registered its abort; a stop that came earlier
    // could not have reached it, so it is carried out here.
    if (!host_.mounted() || s != session_ || !agentRunning()) (**held)();
  };
  QString reply;
  std::exception_ptr failure;
  try {
    // The instruction goes in as a user message here, whereas the cloud call takes it as a
    // separate argument.
    QCoro::AsyncGenerator<QString> stream = backend->streamChat(
        body, {services::BackendChatMessage{QStringLiteral("user"), kPlannerInstruction}}, registerAbort,
        services_.providerId(), security::AiTransferKind::agent, context.sentAsTyped);
    auto piece = co_await stream.begin();
    while (piece != stream.end()) {
      if (!alive) throw foundation::StateError(kStopped);
      checkSession(s);
      appendPlanChunk(reply, *piece, kBackendCorrection, context, sourceUrls);
      co_await ++piece;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Runs after success as well as failure, so the request is released either way; the slot is
  // empty if no abort was registered.
  if (*held) (**held)();
  if (!alive) throw foundation::StateError(kStopped);
  // Clears the member only if it still holds this request's abort, so that a newer request keeps
  // its own.
  if (backendAbort_ == *held) backendAbort_.reset();
  if (failure) std::rethrow_exception(failure);
  co_return reply;
}

// Appends first and measures afterwards, so a reply over the limit is never empty when this
// throws, and requestPlan therefore does not retry it through the backend.
void BrowserAgentRuntime::appendPlanChunk(QString& reply, const QString& chunk, const QString& correction,
                                          const agent::AgentPlanningContext& context,
                                          const QStringList& sourceUrls) {
  reply += chunk;
  if (reply.size() > kReplyLimit) {
    throw agent::AgentPlanValidationException(QStringLiteral("The agent plan was too large."),
                                              QStringLiteral("oversize_plan"), correction);
  }
  const foundation::Time now = services_.clock->now();
  // Skipping a preview loses no text, because the next one publishes the whole reply so far.
  if (lastPreviewAt_ && now - *lastPreviewAt_ < kPreviewInterval) return;
  lastPreviewAt_ = now;
  services_.chat->publishAnswerPreview(context, reply, sourceUrls);
}

// Run after the plan arrives, as the page may have changed while it was being written. For a page
// that was not observed, only the tab's address can be compared; otherwise the page itself is
// asked, using the nonce and address of the observation.
QCoro::Task<void> BrowserAgentRuntime::verifyObservation(quint64 s, bool observed, QString taskTabId,
                                                         QString startUrl) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const TabManagerState tabs = host_.tabs();
  if (!host_.mounted() || s != session_ || !agentRunning() || tabs.activeTabId != taskTabId) {
    throw foundation::StateError(kStopped);
  }
  if (!observed) {
    const std::optional<BrowserTab> active = tabs.activeTab();
    if (!active || active->url != startUrl) throw agent::AgentObservationChanged();
    co_return;
  }
  const std::optional<QString> raw = co_await host_.evaluateJsOnTab(
      taskTabId, agent::AgentPage::verifyObservation(observationNonce_, observedUrl_));
  if (!alive) throw foundation::StateError(kStopped);
  checkSession(s);
  const foundation::Json result = agent::AgentPage::decodeResult(raw);
  // A stale page has its own exception type, so callers can tell it from a check that failed to
  // run.
  if (isTrueField(result, "stale")) throw agent::AgentObservationChanged();
  if (!isTrueField(result, "success")) {
    throw foundation::StateError(QStringLiteral("The page observation could not be verified."));
  }
}

}  // namespace varnel::browser
