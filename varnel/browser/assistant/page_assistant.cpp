/*
 * Takes a question from the user through to a finished answer in a tab's conversation. askAi runs
 * the local checks and asks for consent; a question may end there as a notice, a local reply, an
 * agent task or a download. What remains goes to runRequest, which reads the page or searches the
 * web, streams the answer and closes the request in one place. Both are coroutines: after each
 * wait they check that this object still lives before touching its members, and a request id tells
 * whether the conversation still belongs to them.
 */
#include "varnel/browser/assistant/page_assistant.h"

#include "varnel/agent/agent_command_router.h"
#include "varnel/agent/agent_page.h"
#include "varnel/agent/ai_question_scope.h"
#include "varnel/agent/schedule_task_intent.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/assistant/ai_action_intent.h"
#include "varnel/browser/assistant/ai_failure_text.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/security/ai_tab_sharing.h"
#include "varnel/security/copyright_policy.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/services/answer_cap.h"

#include <QDebug>

namespace varnel::browser {

namespace {

bool hasText(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// The search looks for what the user asked about: the "research:" mark that the web-search switch puts
// before a question says how to answer, and is no part of the query.
QString webSearchQuery(const QString& question) {
  const QString marker = QStringLiteral("research:");
  const QString trimmed = question.trimmed();
  // The mark counts only at the start, in either case: "Research: solar tax" searches for "solar
  // tax". With nothing after it, the whole question is searched rather than an empty query.
  if (!trimmed.startsWith(marker, Qt::CaseInsensitive)) return question;
  const QString rest = trimmed.mid(marker.size()).trimmed();
  return rest.isEmpty() ? question : rest;
}

// A page whose text may be read for a question: an internal page has none to give.
bool showsPage(const BrowserTab& tab) {
  return !tab.url.isEmpty() && !tab.url.startsWith(QLatin1String("varnel://"));
}

bool hasAttachments(const foundation::Json& attachments) {
  return attachments.is_array() && !attachments.empty();
}

// The page script's value comes as one layer of JSON text; a text that still looks quoted is decoded
// once more, and escapes the page left in it become what they stand for.
QString unquotedPageText(const QString& raw) {
  // A script value of null becomes empty text, which extractPageText reports as no page text.
  QString text = raw == QLatin1String("null") ? QString() : raw;
  // The length test keeps a lone quotation mark from counting as both the opening and the closing
  // one.
  if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) {
    try {
      const foundation::Json value = foundation::parseJson(text);
      text = value.is_string() ? foundation::toQString(value) : text.mid(1, text.size() - 2);
    } catch (const std::exception&) {
      // Text that is quoted but not valid JSON, for example with a raw line break inside, just
      // loses its outer quotes.
      text = text.mid(1, text.size() - 2);
    }
  }
  return text.replace(QLatin1String("\\n"), QStringLiteral("\n"))
      .replace(QLatin1String("\\t"), QStringLiteral(" "));
}

}  // namespace

// The screen is held by reference, so it must outlive this object.
PageAssistant::PageAssistant(AssistantScreen& screen, AssistantServices services)
    : screen_(screen), services_(std::move(services)) {}

// The order of the checks matters: those that can be settled on the device come before the cloud
// setting and the consent prompts, and the busy test comes last.
QCoro::Task<void> PageAssistant::askAi(QString question, AskOptions options) {
  // A running agent's chat has first claim on the text, since a short answer such as "yes" may be
  // meant for it.
  if (options.allowActions && screen_.handleAgentUserReply(question)) co_return;
  const std::optional<BrowserTab> active = screen_.tabs().activeTab();
  // Only an empty question is nothing: one of spaces still goes on.
  if (question.isEmpty() || !active) co_return;
  // Without a named conversation the answer belongs to the active tab.
  const QString tabId = options.conversationTabId.value_or(active->tabId);
  const std::optional<BrowserTab> conversationTab = findTab(tabId);
  // The conversation's tab must still exist and be private exactly when the active tab is, so that
  // private and ordinary browsing do not mix in one conversation.
  if (tabId.isEmpty() || !conversationTab || conversationTab->isPrivate != active->isPrivate) co_return;

  if (security::CopyrightPolicy::assess(question).blocked) {
    co_await showCopyrightResponse(question, *active);
    co_return;
  }
  // Taken before the first wait that is followed by use of members; after each such wait it is
  // tested first, because screen_ is itself a member.
  const foundation::async::LifetimeToken alive = lifetime_.token();
  // Form values stay on the device: a request to fill a form is answered before anything reaches the AI.
  if (options.allowActions) {
    const bool handled = co_await screen_.handleLocalFormRequest(question, *active);
    if (!alive || handled || !screen_.mounted()) co_return;
  }
  // Selected text or attachments mean the question is about that material, so it is not turned
  // into an agent command, a page request or a download.
  const bool plainQuestion = !hasText(options.selectedText) && !hasAttachments(options.attachments);
  // The hint appears only when all three hold: a schedule is asked for, its details cannot be
  // parsed, and the active address is no web address. Otherwise the question goes on.
  if (options.allowActions && agent::ScheduleTaskIntent::requested(question) &&
      !agent::ScheduleTaskIntent::parse(question, active->title, active->url) &&
      !NavigationPolicy::webUri(active->url)) {
    showLocalAssistantResult(tabId, question, kScheduleHint);
    co_return;
  }
  // These go to the agent at once, before the cloud setting and consent below are consulted.
  if (options.allowActions && plainQuestion &&
      (agent::AgentCommandRouter::recognize(question, std::nullopt, active->url) ||
       agent::AgentCommandRouter::taskControl(question))) {
    screen_.startBrowserAgent(question, tabId);
    co_return;
  }
  if (!services_.privacy().cloudAiEnabled) {
    screen_.showNotice(kEnableAi);
    co_return;
  }

  // A question about the page while page sharing is off asks for the page, as the page commands do, instead
  // of being answered without it as if it had been read; declined, nothing is sent.
  const bool pageWithheld = plainQuestion && !services_.privacy().sharePageContext && showsPage(*active) &&
                            agent::questionNamesPage(question);
  // The kind decides which consent the user is asked for. Selected text comes first; a withheld
  // page asks for the agent kind, since an ordinary chat consent would not speak of the page.
  const auto kind = hasText(options.selectedText) ? security::AiTransferKind::selectedText
                    : pageWithheld                ? security::AiTransferKind::agent
                                                  : security::AiTransferKind::chat;
  const bool consented = co_await screen_.ensureAiConsent(kind);
  if (!alive || !consented || !screen_.mounted()) co_return;
  const bool allowed = co_await allowPrivateAi(*active);
  if (!alive || !allowed || !screen_.mounted()) co_return;
  // Tested after the prompts, during which another question may have begun in this conversation.
  // Nothing waits between here and beginRequest, so no second request can slip in.
  if (services_.conversations->stateFor(tabId).isBusy()) co_return;
  if (options.allowActions && plainQuestion && handleAiActionIntent(question, *active, tabId)) co_return;
  screen_.assistantRequestStarted(tabId);
  co_await runRequest(std::move(question), std::move(options), *active, tabId);
}

// The parameters are taken by value because the coroutine outlives its caller's arguments;
// references could dangle after the first wait.
QCoro::Task<void> PageAssistant::runRequest(QString question, AskOptions options, BrowserTab active,
                                            QString tabId) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  // An own share of the notifier keeps it usable across the waits.
  const std::shared_ptr<app::TabAiNotifier> conversations = services_.conversations;
  // Read once, so that the whole request follows the same settings even if the user changes them
  // while it runs.
  const PrivacySettings settings = services_.privacy();
  const bool pageReadable = settings.sharePageContext && showsPage(active);
  const agent::AiQuestionScope scope = agent::classifyAiQuestion(question, pageReadable);
  conversations->setPageContext(tabId, active.title, active.url);
  // Copied before beginRequest, so that it holds only the conversation before this question.
  const QList<AiTurn> earlierTurns = conversations->stateFor(tabId).turns;
  // The question is redacted for the conversation unless the user chose to send it as typed. The
  // last argument is true for selected text too, even with page sharing off.
  const int requestId = conversations->beginRequest(
      tabId, options.asTyped ? question : security::PrivacyRedactor::text(question),
      settings.sharePageContext || hasText(options.selectedText));
  if (screen_.mounted()) setBusy(true);

  std::exception_ptr failure;
  try {
    std::optional<QString> pageText;
    // Selected text stands in for the page, and a question meant for the web does not need it.
    if (!hasText(options.selectedText) && pageReadable && scope != agent::AiQuestionScope::web) {
      conversations->setPhase(tabId, AiPhase::readingPage, requestId);
      pageText = co_await extractPageText(active);
      if (!alive) co_return;
    }
    AssistantSearchAnswer search;
    // Checked again after each slow step, so a cancelled or replaced request starts no further
    // work.
    bool stillWanted = isCurrent(tabId, requestId);
    if (stillWanted && scope == agent::AiQuestionScope::web) {
      conversations->setPhase(tabId, AiPhase::searching, requestId);
      search = co_await searchForAnswer(webSearchQuery(question), std::nullopt);
      if (!alive) co_return;
      stillWanted = isCurrent(tabId, requestId);
      if (stillWanted) {
        conversations->setPhase(tabId, AiPhase::readingSources, requestId);
        if (!search.sources.isEmpty()) conversations->setSources(tabId, search.sources, requestId);
      }
    }
    if (stillWanted) {
      conversations->setPhase(tabId, AiPhase::thinking, requestId);
      // A ready answer from the search saves the chat request; it is fitted to the answer limit
      // first.
      if (!search.answer.isEmpty()) {
        conversations->appendAnswer(tabId, services::AnswerCap::fitted(search.answer), requestId);
      } else {
        // A named request: GCC 12 destroys a braced temporary passed to a coroutine twice.
        AnswerRequest answer{options.attachments,
                             pageText,
                             question,
                             requestId,
                             search.evidence,
                             options.selectedText,
                             active,
                             tabId,
                             earlierTurns,
                             options.asTyped ? QStringList{question} : QStringList()};
        co_await streamAssistantAnswer(std::move(answer));
        if (!alive) co_return;
      }
    }
  } catch (...) {
    // Kept for later, so that success, failure and cancellation all end in the one block below.
    failure = std::current_exception();
  }

  // A request that a newer one replaced must not finish or alter the conversation.
  if (conversations->isRequestCurrent(tabId, requestId)) {
    // Cancellation is tested before failure: an error raised while stopping is not shown as one.
    if (conversations->isCancelRequested(tabId)) {
      conversations->finish(tabId, {.cancelled = true, .requestId = requestId});
    } else if (failure) {
      const QString sentence = AiFailureText::describe(failure);
      qWarning() << "Assistant answer failed:" << AiFailureText::textOf(failure);
      const QList<AiTurn> turns = conversations->stateFor(tabId).turns;
      // The sentence fills only an empty answer. A partly streamed one keeps its text, and the
      // error goes to finish alone.
      if (!turns.isEmpty() && turns.last().content.isEmpty()) {
        conversations->appendAnswer(tabId, sentence, requestId);
      }
      conversations->finish(tabId, {.error = sentence, .requestId = requestId});
    } else {
      conversations->finish(tabId, {.requestId = requestId});
      // Read again after finish, so the text spoken is the finished one; a last turn that is empty
      // or the user's is not read aloud.
      const QList<AiTurn> turns = conversations->stateFor(tabId).turns;
      if (services_.speakFinishedAnswer && !turns.isEmpty() && !turns.last().isUser() &&
          !turns.last().content.isEmpty())
        services_.speakFinishedAnswer(tabId, turns.last().content);
    }
  }
  if (screen_.mounted()) setBusy(false);
}

// True means the question has been taken over and must not be answered as well.
bool PageAssistant::handleAiActionIntent(const QString& question, const BrowserTab& active,
                                         const QString& conversationTabId) {
  if (AiActionIntent::wantsAgent(question)) {
    screen_.startBrowserAgent(question, conversationTabId);
    return true;
  }
  // Without a download handler the question goes on to be answered like others.
  if (!downloadHandler_) return false;
  const std::optional<QString> address = AiActionIntent::downloadAddress(question);
  if (!address) return false;
  downloadHandler_(active, *address);
  return true;
}

QCoro::Task<bool> PageAssistant::allowPrivateAi(BrowserTab tab) {
  // Remembered before the prompt. If it was 4 and revokePrivateAi raises it to 5 meanwhile, the
  // user's late "yes" is refused.
  const int generation = privateAiGeneration_;
  if (tab.isPrivate && !services_.privacy().allowPrivateAi) {
    screen_.showNotice(kAllowPrivateFirst);
    co_return false;
  }
  // Ordinary tabs need no grant, and a private tab is asked about once until its grant is revoked
  // or the tab is forgotten.
  if (!tab.isPrivate || privateAiTabs_.contains(tab.tabId)) co_return true;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const std::optional<bool> answer = co_await screen_.confirmPrivateAi();
  // The answer may be empty, so a dismissed prompt counts as a refusal.
  if (!alive || answer != true || !screen_.mounted()) co_return false;
  // A grant given while private-tab AI was switched off and on again counts for nothing.
  if (privateAiGeneration_ != generation || !services_.privacy().allowPrivateAi || !findTab(tab.tabId)) {
    co_return false;
  }
  privateAiTabs_.insert(tab.tabId);
  co_return true;
}

bool PageAssistant::canShareAiTab(const BrowserTab& reference, const BrowserTab& candidate) const {
  // The shared rule takes the candidate first and the reference third, the reverse of this
  // method's order.
  return security::canShareAiTab(candidate, privateAiTabs_, reference, services_.privacy().sharePageContext);
}

QCoro::Task<std::optional<QString>> PageAssistant::extractPageText(BrowserTab tab) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  std::optional<QString> result;
  try {
    result = co_await screen_.evaluateJsOnTab(tab.tabId, agent::AgentPage::visibleText());
  } catch (const std::exception& error) {
    // A page that cannot be read does not fail the question: the caller goes on without page text.
    qWarning() << "Page text could not be read:" << error.what();
    co_return std::nullopt;
  }
  // Tested before unquoting. Real page text still starts with a quotation mark here, so a page
  // whose own text begins with "Error: " is not mistaken for a failure.
  if (!alive || !result || result->startsWith(QLatin1String("Error: "))) co_return std::nullopt;
  const QString text = unquotedPageText(*result);
  // The page moved on while it was read: its text belongs to another address.
  const std::optional<BrowserTab> now = findTab(tab.tabId);
  if (!now || now->url != tab.url) co_return std::nullopt;
  if (text.trimmed().isEmpty()) co_return std::nullopt;
  // Redacted after decoding, so that the redactor sees the text itself and not its escapes.
  co_return security::PrivacyRedactor::text(text);
}

// Shows a fixed reply as an ordinary turn without asking the AI. The panel opens in any case, but
// a busy conversation is left as it is.
void PageAssistant::showLocalAssistantResult(const QString& tabId, const QString& question,
                                             const QString& text) {
  screen_.openAi();
  const std::shared_ptr<app::TabAiNotifier> conversations = services_.conversations;
  if (conversations->stateFor(tabId).isBusy()) return;
  const int requestId = conversations->beginRequest(tabId, security::PrivacyRedactor::text(question));
  conversations->appendAnswer(tabId, text, requestId);
  conversations->finish(tabId, {.requestId = requestId});
}

void PageAssistant::revokePrivateAi() {
  privateAiTabs_.clear();
  // Clearing the set is not enough while a prompt is open; the new generation makes allowPrivateAi
  // reject its answer.
  ++privateAiGeneration_;
}

void PageAssistant::forgetTabs(const QList<QString>& tabIds) {
  // Drops the grant with its tab; ids that were never granted are ignored.
  for (const QString& tabId : tabIds) privateAiTabs_.remove(tabId);
}

bool PageAssistant::isCurrent(const QString& tabId, int requestId) const {
  return services_.conversations->isRequestCurrent(tabId, requestId) &&
         !services_.conversations->isCancelRequested(tabId);
}

void PageAssistant::setBusy(bool busy) {
  // The listener hears changes only, and aiBusy_ is set before it is called so that both agree.
  if (aiBusy_ == busy) return;
  aiBusy_ = busy;
  if (busyListener_) busyListener_(busy);
}

// Returns a copy, because the tab list looped over is a temporary; callers must look again after a
// wait to see a changed address.
std::optional<BrowserTab> PageAssistant::findTab(const QString& tabId) const {
  for (const BrowserTab& tab : screen_.tabs().tabs) {
    if (tab.tabId == tabId) return tab;
  }
  return std::nullopt;
}

}  // namespace varnel::browser
