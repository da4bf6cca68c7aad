#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/assistant/ai_failure_text.h"
#include "varnel/browser/assistant/page_assistant.h"
#include "varnel/security/copyright_policy.h"
#include "varnel/security/legal_recommendations.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/services/answer_cap.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/varnel_api.h"

#include <QDebug>
#include <QUrl>

namespace varnel::browser {

namespace {

// The result can be empty despite the name: a missing key, a value that is not a string and an
// empty string look the same to the caller.
QString nonEmptyText(const foundation::Json& map, const char* key) {
  const auto found = map.find(key);
  return found != map.end() && found->is_string() ? foundation::toQString(*found) : QString();
}

QList<AiSourceRef> researchSources(const foundation::Json& answer) {
  QList<AiSourceRef> sources;
  const auto list = answer.find("sources");
  if (list == answer.end() || !list->is_array()) return sources;
  for (const foundation::Json& item : *list) {
    if (const std::optional<AiSourceRef> source = AiSourceRef::fromMap(item)) sources.append(*source);
  }
  return sources;
}

}  // namespace

QCoro::Task<void> PageAssistant::doResearch(QString question) {
  const std::optional<BrowserTab> active = screen_.tabs().activeTab();
  if (question.isEmpty() || !active) co_return;
  if (security::CopyrightPolicy::assess(question).blocked) {
    co_await showCopyrightResponse(question, *active);
    co_return;
  }
  const foundation::async::LifetimeToken alive = lifetime_.token();
  // The prompts come before the conversation is touched, so a declined one leaves no turn behind.
  // The cloud AI setting is read after them, as it can change while they are open.
  const bool consented = co_await screen_.ensureAiConsent(security::AiTransferKind::search);
  if (!alive || !consented || !screen_.mounted()) co_return;
  const bool allowed = co_await allowPrivateAi(*active);
  if (!alive || !allowed) co_return;
  if (!services_.privacy().cloudAiEnabled) {
    screen_.showNotice(kEnableAi);
    co_return;
  }
  const std::shared_ptr<app::TabAiNotifier> conversations = services_.conversations;
  const QString tabId = active->tabId;
  // Tested after the prompts, because another request may have started meanwhile. No wait lies
  // between this test and beginRequest, so nothing can start in between.
  if (conversations->stateFor(tabId).isBusy()) co_return;

  conversations->setPageContext(tabId, active->title, active->url);
  // The question is stored with the conversation: a secret pasted into it must not be.
  // Research sends the question alone.
  const int requestId = conversations->beginRequest(tabId, security::PrivacyRedactor::text(question), false);
  std::exception_ptr failure;
  try {
    conversations->setPhase(tabId, AiPhase::searching, requestId);
    const std::shared_ptr<services::VarnelApi> backend = co_await services_.backend();
    if (!alive) co_return;
    const foundation::Json answer = co_await backend->research(question);
    if (!alive) co_return;
    // The research arrives as one reply, so the remaining phases follow each other without a wait.
    conversations->setPhase(tabId, AiPhase::readingSources, requestId);
    QString text = nonEmptyText(answer, "summary");
    // The summary wins over "answer"; when both are empty, the fixed sentence is shown instead.
    if (text.isEmpty()) text = nonEmptyText(answer, "answer");
    const QList<AiSourceRef> sources = researchSources(answer);
    if (!sources.isEmpty()) conversations->setSources(tabId, sources, requestId);
    conversations->setPhase(tabId, AiPhase::answering, requestId);
    conversations->appendAnswer(
        tabId, text.isEmpty() ? kNoResearchSummary : services::AnswerCap::fitted(text), requestId);
    conversations->finish(tabId, {.requestId = requestId});
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure of a request that was stopped or replaced is dropped without a log entry.
  if (!failure || !conversations->isRequestCurrent(tabId, requestId)) co_return;
  qWarning() << "Research failed:" << AiFailureText::textOf(failure);
  const QString sentence = AiFailureText::describe(failure);
  const QList<AiTurn> turns = conversations->stateFor(tabId).turns;
  // The sentence becomes the answer only when the last turn has no text. Text written before the
  // failure stays, and the error then reaches the conversation through finish alone.
  if (!turns.isEmpty() && turns.last().content.isEmpty()) {
    conversations->appendAnswer(tabId, kResearchUnavailable + sentence, requestId);
  }
  conversations->finish(tabId, {.error = sentence, .requestId = requestId});
}

QCoro::Task<void> PageAssistant::showCopyrightResponse(QString request, BrowserTab tab) {
  const security::CopyrightDecision decision = security::CopyrightPolicy::assess(request);
  const std::shared_ptr<app::TabAiNotifier> conversations = services_.conversations;
  // A busy tab keeps its running request: the refusal is skipped and the panel is not opened.
  if (conversations->stateFor(tab.tabId).isBusy()) co_return;
  screen_.openAi();
  const QString response = decision.response();
  const int requestId = conversations->beginRequest(tab.tabId, security::PrivacyRedactor::text(request));
  conversations->appendAnswer(tab.tabId, response, requestId);
  // Finished before the search, so the refusal is complete without waiting for the network.
  conversations->finish(tab.tabId, {.requestId = requestId});
  const PrivacySettings settings = services_.privacy();
  // The search contacts the cloud. The stored consent decides here, without a prompt; lacking it,
  // the refusal ends as it stands.
  if (!settings.cloudAiEnabled || settings.aiConsentVersion != 1) co_return;
  co_await addLegalSources(request, tab.tabId, requestId, response);
}

QCoro::Task<void> PageAssistant::addLegalSources(QString request, QString tabId, int requestId,
                                                 QString response) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  QList<services::VarnelSearchResult> results;
  try {
    const std::shared_ptr<services::OlvekCloudClient> cloud = services_.newCloudClient();
    const QString query = security::CopyrightPolicy::legalSearchQuery(request, services_.privacy().region);
    results = co_await cloud->searchVarnel(query);
  } catch (const std::exception& error) {
    // The refusal stands on its own; the legal sources are a courtesy.
    qDebug() << "Legal sources could not be found:" << error.what();
    co_return;
  }
  // The search was a wait: the assistant or its screen may be gone, and services_ is used below.
  if (!alive || !screen_.mounted()) co_return;
  const QList<services::VarnelSearchResult> chosen = security::LegalRecommendations::select(results);
  if (chosen.isEmpty()) co_return;
  QList<AiSourceRef> sources;
  for (const services::VarnelSearchResult& result : chosen) {
    sources.append({result.title, result.url, result.site.value_or(QString())});
  }
  // The refusal's own request id: a newer request in the tab keeps its answer.
  services_.conversations->setSources(tabId, sources, requestId);
  // The refusal is passed again with the note attached, because appendAnswer is given the full
  // text, as it is for streamed answers.
  services_.conversations->appendAnswer(tabId, response + kLegalSourcesNote, requestId);
}

}  // namespace varnel::browser
