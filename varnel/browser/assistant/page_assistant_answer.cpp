/*
 * Streams a model's answer into a tab's conversation, trying the cloud first and the backend when
 * the cloud failed before any text came. Page details, selected tabs, attachments and search
 * evidence go into one JSON context that both services receive; the backend also gets a message
 * list. Pieces from either stream collect in one StreamedAnswer, which writes to the conversation
 * under the request's id. Waits are followed by checks of the lifetime token, before the
 * assistant's members are used again, and of the request id, before more text is taken. Failures
 * that remain are thrown to the caller.
 */
#include "foundation/released_memory.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/assistant/ai_failure_text.h"
#include "varnel/browser/assistant/assistant_chat_context.h"
#include "varnel/browser/assistant/page_assistant.h"
#include "varnel/browser/assistant/streamed_answer.h"
#include "varnel/security/ai_privacy_exception.h"
#include "varnel/security/ai_request.h"
#include "varnel/services/answer_cap.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/varnel_api.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace varnel::browser {

namespace {

using foundation::jsonString;

// After an answer this long, the memory its pieces and copies took is handed back to the system; handing
// it back takes a walk over the allocator's free lists, which short answers are not worth.
constexpr qsizetype kLongAnswer = 32 * 1024;

// A missing role or content becomes an empty string, so the message still keeps its place in the
// list.
services::BackendChatMessage backendMessage(const foundation::Json& message) {
  return {foundation::toQString(message.value("role", foundation::Json(""))),
          foundation::toQString(message.value("content", foundation::Json("")))};
}

// The request's system prompt, then the earlier turns, then the question: the backend reads the last
// message as the request and the ones before it as the conversation.
QList<services::BackendChatMessage> backendMessages(const foundation::Json& messages,
                                                    const QList<AiTurn>& earlierTurns,
                                                    bool sharePageContext) {
  QList<services::BackendChatMessage> list;
  if (!messages.is_array()) return list;
  // The earlier turns go in just before index 1: a system prompt, a question and two earlier
  // messages give system, earlier, earlier, question. A list with a single message never reaches
  // index 1 and carries no earlier turns.
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i == 1) {
      for (const foundation::Json& turn :
           AssistantChatContext::earlierMessages(earlierTurns, sharePageContext))
        list.append(backendMessage(turn));
    }
    list.append(backendMessage(messages[i]));
  }
  return list;
}

QString textField(const foundation::Json& map, const char* key) {
  const auto found = map.find(key);
  return found != map.end() && found->is_string() ? foundation::toQString(*found) : QString();
}

}  // namespace

QCoro::Task<void> PageAssistant::streamAssistantAnswer(AnswerRequest request) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const std::shared_ptr<app::TabAiNotifier> conversations = services_.conversations;
  const QString tabId = request.conversationTabId;
  const int requestId = request.requestId;
  const PrivacySettings settings = services_.privacy();
  const BrowserTab& active = request.activeTab;
  const bool readsBrowsing = settings.shareBrowsingContext && !screen_.agentResearchOnly();

  // Title and address leave the page only with page sharing on; otherwise both stay empty in the
  // request.
  security::UntrustedPageContext page;
  if (settings.sharePageContext) {
    page.title = active.title;
    page.url = active.url;
  } else {
    page.title = QString();
    page.url = QString();
  }
  page.text = request.pageText;
  // This adds only the id, title and address of the selected tabs; their text is read further down
  // by readOtherTabs.
  if (readsBrowsing) {
    const TabManagerState tabs = screen_.tabs();
    for (const BrowserTab& tab : tabs.tabs) {
      if (tabs.contextSelectedTabIds.contains(tab.tabId) && canShareAiTab(active, tab)) {
        page.selectedTabs.append({tab.tabId, tab.title, tab.url});
      }
    }
  }
  const security::AiRequest aiRequest =
      security::buildAiRequest(page, request.question, request.selectedText);
  // A signal is recorded in the audit and the request then carries on; it does not end the answer.
  if (aiRequest.hasInjectionSignals()) {
    co_await services_.audit(QStringLiteral("page_context"), QStringLiteral("untrusted"),
                             QStringLiteral("injection_signal"), false, std::nullopt);
    if (!alive) co_return;
  }
  QList<foundation::Json> otherTabs;
  // The sharing settings are checked inside readOtherTabs; the research-only mode of the agent is
  // checked here.
  if (!screen_.agentResearchOnly()) {
    otherTabs = co_await readOtherTabs(active, settings);
    if (!alive) co_return;
  }
  const foundation::Json context =
      AssistantChatContext::build({aiRequest, settings.sharePageContext, active, request.attachments,
                                   otherTabs, request.evidence, request.earlierTurns});
  // Reading other tabs can take a while, so a request stopped meanwhile ends here, before a
  // connection is opened for it.
  if (!isCurrent(tabId, requestId)) co_return;

  const std::shared_ptr<services::OlvekCloudClient> cloud = services_.newCloudClient();
  // Registered before the stream starts, so that a stop can reach it from the beginning. The
  // handler holds the client by shared pointer and keeps it alive while registered.
  conversations->setAbortHandler(
      tabId, [cloud] { cloud->cancel(); }, requestId);
  const auto kind = request.selectedText && !request.selectedText->isEmpty()
                        ? security::AiTransferKind::selectedText
                        : security::AiTransferKind::chat;
  // A stage that is not in the table leaves the phase as it was. The lambda captures no `this`, so
  // it can run without the assistant.
  const auto onStage = [conversations, tabId, requestId](const QString& stage) {
    static const QHash<QString, AiPhase> phases{{QStringLiteral("searching"), AiPhase::searching},
                                                {QStringLiteral("reading"), AiPhase::readingSources},
                                                {QStringLiteral("synthesizing"), AiPhase::synthesizing},
                                                {QStringLiteral("answering"), AiPhase::synthesizing},
                                                {QStringLiteral("thinking"), AiPhase::thinking}};
    const auto phase = phases.constFind(stage);
    if (phase != phases.constEnd()) conversations->setPhase(tabId, *phase, requestId);
  };

  // The callback receives the whole text so far, not the newest piece: after "Hel" and "lo" it is
  // called with "Hello".
  StreamedAnswer answer([conversations, tabId, requestId, alive](const QString& text) {
    if (alive) conversations->appendAnswer(tabId, text, requestId);
  });
  // C++ allows no co_await inside a catch block, so the exception is kept here and the backend is
  // tried after the handler has ended.
  std::exception_ptr cloudFailure;
  try {
    QCoro::AsyncGenerator<QString> stream = services::AnswerCap::bounded(
        cloud->streamChat(context, request.question, onStage, kind, request.sentAsTyped),
        [cloud] { cloud->cancel(); });
    auto piece = co_await stream.begin();
    while (piece != stream.end()) {
      // Checked before the piece is added, so text that arrives after a stop is dropped and the
      // loop ends.
      if (!alive || !isCurrent(tabId, requestId)) break;
      answer.append(*piece);
      co_await ++piece;
    }
  } catch (...) {
    cloudFailure = std::current_exception();
  }
  if (!alive) co_return;
  // The last pieces may still be waiting for the timer; they are written now, also when the stream
  // failed midway.
  answer.publish();

  std::exception_ptr failure;
  if (cloudFailure) {
    const QString text = AiFailureText::textOf(cloudFailure);
    // The guest limit goes to the caller even for a request that is no longer current, and the
    // backend is not tried in its place.
    if (text.contains(QLatin1String("GUEST_LIMIT_REACHED"))) {
      failure = cloudFailure;
    } else if (!isCurrent(tabId, requestId)) {
      // Stopped or asked over: the closed connection's failure is nobody's news.
    } else if (answer.isEmpty() && settings.backendEnabled) {
      try {
        const std::shared_ptr<services::VarnelApi> backend = co_await services_.backend();
        if (!alive) co_return;
        // The abort function arrives only once the backend calls registerAbort, yet the answer cap
        // needs it too; the shared slot serves both and may still be empty.
        const auto backendAbort = std::make_shared<std::function<void()>>();
        const auto registerAbort = [conversations, tabId, requestId, alive, backendAbort,
                                    this](std::function<void()> abort) {
          *backendAbort = abort;
          conversations->setAbortHandler(tabId, abort, requestId);
          // The user may have stopped while the connection was being set up, before this abort was
          // registered; it then runs at once. `alive` is tested first because isCurrent uses the
          // assistant.
          if (!alive || !isCurrent(tabId, requestId)) abort();
        };
        QCoro::AsyncGenerator<QString> stream = services::AnswerCap::bounded(
            backend->streamChat(
                context, backendMessages(aiRequest.messages, request.earlierTurns, settings.sharePageContext),
                registerAbort, services_.providerId(), kind, request.sentAsTyped),
            [backendAbort] {
              if (*backendAbort) (*backendAbort)();
            });
        auto piece = co_await stream.begin();
        while (piece != stream.end()) {
          if (!alive || !isCurrent(tabId, requestId)) break;
          answer.append(*piece);
          co_await ++piece;
        }
      } catch (...) {
        failure = std::current_exception();
      }
      if (!alive) co_return;
      answer.publish();
    } else {
      // Either some text has already arrived, which a second service would continue with a
      // different answer, or the backend is switched off.
      failure = cloudFailure;
    }
  }
  // Both streams are over, so the handler is cleared under this request's id, and the cancel ends
  // a cloud stream that was left early.
  conversations->setAbortHandler(tabId, {}, requestId);
  cloud->cancel();
  // The size counts UTF-16 units: the limit of 32768 is 64 KB of text.
  if (answer.text().size() >= kLongAnswer) foundation::releaseFreedMemory();
  // Thrown last, so that the cleanup above also runs for a failed answer.
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<QList<foundation::Json>> PageAssistant::readOtherTabs(BrowserTab active,
                                                                  PrivacySettings settings) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  QList<foundation::Json> entries;
  if (!settings.sharePageContext || !settings.shareBrowsingContext) co_return entries;
  const TabManagerState tabs = screen_.tabs();
  QList<BrowserTab> candidates;
  // The tabs are chosen from one snapshot before the first page is read, because each read is a
  // wait during which the open tabs can change.
  for (const BrowserTab& tab : tabs.tabs) {
    if (candidates.size() == kMaxOtherTabs) break;
    if (tab.tabId != active.tabId && tabs.contextSelectedTabIds.contains(tab.tabId) &&
        canShareAiTab(active, tab)) {
      candidates.append(tab);
    }
  }
  QSet<QString> urls;
  for (const BrowserTab& tab : candidates) {
    if (entries.size() == kMaxOtherTabs) break;
    // An address is read once: candidates at A, B, A give two entries. The dropped duplicate is
    // not replaced by a further tab, since the candidates were already limited.
    if (urls.contains(tab.url)) continue;
    const std::optional<QString> text = co_await extractPageText(tab);
    if (!alive) co_return entries;
    foundation::Json entry{
        {"tabId", jsonString(tab.tabId)}, {"title", jsonString(tab.title)}, {"url", jsonString(tab.url)}};
    // A tab whose text could not be read keeps its id, title and address, without a "content" key.
    if (text) entry["content"] = jsonString(security::fenceUntrustedText(*text, kOtherTabTextLimit, tab.url));
    urls.insert(tab.url);
    entries.append(std::move(entry));
  }
  co_return entries;
}

// Evidence and sources are filled from the same results. The cloud path leaves `answer` empty;
// only the backend can supply one.
QCoro::Task<AssistantSearchAnswer> PageAssistant::searchForAnswer(QString question,
                                                                  std::optional<QString> pageText) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  AssistantSearchAnswer result;
  std::exception_ptr cloudFailure;
  try {
    const std::shared_ptr<services::OlvekCloudClient> cloud = services_.newCloudClient();
    const QList<services::VarnelSearchResult> found = co_await cloud->searchVarnel(question);
    for (const services::VarnelSearchResult& item : found) {
      result.evidence.append({item.title, item.url, item.snippet});
      result.sources.append({item.title, item.url, item.site.value_or(QString())});
    }
    co_return result;
  } catch (const security::AiPrivacyException&) {
    // A privacy exception goes straight to the caller, so the question is not sent to the backend
    // after it.
    throw;
  } catch (...) {
    cloudFailure = std::current_exception();
  }
  // `alive` comes first because services_ belongs to the assistant. In both cases the caller gets
  // the cloud's own failure.
  if (!alive || !services_.privacy().backendEnabled) std::rethrow_exception(cloudFailure);
  const std::shared_ptr<services::VarnelApi> backend = co_await services_.backend();
  const foundation::Json answer = co_await backend->searchAnswer(question, pageText);
  const auto results = answer.find("results");
  if (results != answer.end() && results->is_array()) {
    // The two lists can differ in length: an object that yields no source still adds its text as
    // evidence.
    for (const foundation::Json& item : *results) {
      if (!item.is_object()) continue;
      if (const std::optional<AiSourceRef> source = AiSourceRef::fromMap(item))
        result.sources.append(*source);
      result.evidence.append({textField(item, "title"), textField(item, "url"), textField(item, "snippet")});
    }
  }
  result.answer = textField(answer, "answer").trimmed();
  co_return result;
}

}  // namespace varnel::browser
