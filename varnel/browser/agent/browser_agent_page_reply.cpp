/*
 * Types the user's answer into the page field they click, and withdraws that offer once its page
 * is gone. typeReplyWhereClicked and typeMessageWhereClicked each build a TypeIn for armTypeIn,
 * which watches clicks. A click runs typeWhereClicked, which has the page check the field, then
 * typeIntoKeptField presses the keys. They share typeIn_, which may be reset or replaced during a
 * wait, so the coroutines carry its generation and ask typeInStands before going on. Separately,
 * watchQuestionDocument notices when the task's tab may show another document, and the last
 * methods mark a message's page and look up secret fields.
 */
#include "foundation/async/sleep.h"
#include "foundation/async/spawn.h"
#include "foundation/regex.h"
#include "varnel/agent/agent_page.h"
#include "varnel/agent/secret_field.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent/page_result_fields.h"
#include "varnel/browser/assistant/agent_chat_link.h"

#include <QUuid>

namespace varnel::browser {

namespace {

// Why nothing was typed where the user clicked, in the user's words.
QString refusalOf(const foundation::Json& result) {
  const QString reason = textField(result, "reason").value_or(QString());
  if (reason == u"other site") return BrowserAgentRuntime::kFieldOfOtherSite;
  if (reason == u"over other site") return BrowserAgentRuntime::kFieldOverOtherSite;
  if (reason == u"elsewhere") return BrowserAgentRuntime::kKeysMoved;
  if (reason == u"left") return BrowserAgentRuntime::kPageLeft;
  if (reason == u"not password") return BrowserAgentRuntime::kNotAPasswordField;
  if (reason == u"search") return BrowserAgentRuntime::kSearchBox;
  // Also the answer for a result without a known reason, such as a check still pending when the
  // polls ran out.
  return BrowserAgentRuntime::kClickAField;
}

// What an answer typed into the page is: a code is written in digits, or in capitals and digits ("Q7XK2");
// anything else is taken for a password.
agent::TypeInKind typeInKind(const QString& text) {
  // "482913" is a code by the first branch and "Q7XK2" by the second, whose lookahead demands a
  // digit: "HELLO" is taken for a password, and so is "12", which is too short. Only this test
  // trims the text; what gets typed keeps its blanks.
  static const foundation::Regex code(QStringLiteral("^(?:[0-9]{3,12}|(?=[A-Z]*[0-9])[A-Z0-9]{4,10})$"));
  return code.test(text.trimmed()) ? agent::TypeInKind::code : agent::TypeInKind::password;
}

// What a type-in for the task's question answers.
QString questionKey(const QString& taskId, const QString& question) {
  // The leading word keeps these keys apart from those of messages, and the task id keeps the same
  // question in two tasks apart.
  return QStringLiteral("question\n") + taskId + u'\n' + question;
}

// A yes guarantees that currentTask and pendingUserInput are set; callers dereference both on the
// strength of it.
bool asksForAnswer(const AgentState& state) {
  return state.isRunning && state.currentTask && state.pendingUserInput &&
         state.pendingUserInput->kind == AgentUserInputKind::clarification;
}

}  // namespace

void BrowserAgentRuntime::typeReplyWhereClicked(std::optional<QString> text, std::function<bool()> shown,
                                                std::function<void(const QString& why)> refused) {
  const AgentState& state = services_.agent->state();
  // No text withdraws the offer, as does a state in which the task no longer waits for an answer.
  if (!text || !asksForAnswer(state) || !taskTabId_) {
    typeIn_.reset();
    return;
  }
  const QString taskId = state.currentTask->id;
  const QString question = state.pendingUserInput->question;
  // The observation's nonce ties the answer to the document the agent last observed, so the field
  // check can tell when another one is showing.
  TypeIn typeIn{*text,
                *taskTabId_,
                {agent::DocumentMark::kObserved, observationNonce_},
                std::move(shown),
                std::move(refused)};
  typeIn.answers = questionKey(taskId, question);
  // Compares with copies of the task id and question, since the agent's state may have moved on by
  // the time this runs. A new question in the same task ends the offer too.
  typeIn.stands = [this, taskId, question] {
    const AgentState& now = services_.agent->state();
    return asksForAnswer(now) && now.currentTask->id == taskId && now.pendingUserInput->question == question;
  };
  typeIn.typed = [this] {
    // The agent resumes only if the chat still had the message to give, and it receives
    // kTypedIntoThePage instead of the typed text.
    if (services_.chat->takeGuestMessage()) services_.agent->resumeWithUserInput(kTypedIntoThePage);
  };
  typeIn.ended = [this](const QString& why) { services_.chat->endTypeIn(why); };
  armTypeIn(std::move(typeIn));
}

void BrowserAgentRuntime::typeMessageWhereClicked(std::optional<QString> text, HeldMessagePage message) {
  if (!text) {
    typeIn_.reset();
    return;
  }
  TypeIn typeIn{*text,
                message.tabId,
                {agent::DocumentMark::kMessage, message.document},
                std::move(message.shown),
                std::move(message.refused)};
  // The document is part of the key, so the same tab with a newly marked document counts as a new
  // offer.
  typeIn.answers = QStringLiteral("message\n") + message.tabId + u'\n' + message.document;
  typeIn.stands = std::move(message.stands);
  typeIn.typed = std::move(message.typed);
  typeIn.ended = std::move(message.ended);
  armTypeIn(std::move(typeIn));
}

void BrowserAgentRuntime::armTypeIn(TypeIn typeIn) {
  // A later call for the same answer only changes what is typed.
  if (typeIn_ && typeIn_->answers == typeIn.answers && typeIn_->tabId == typeIn.tabId) {
    // The generation and the click subscription stay as they are, so a check under way remains
    // valid. Typing that has already begun keeps the keys it copied.
    typeIn_->text = typeIn.text;
    typeIn_->shown = std::move(typeIn.shown);
    typeIn_->refused = std::move(typeIn.refused);
    return;
  }
  // Drops the old click subscription before the new one is made, so one click is not handled for
  // two offers.
  typeIn_.reset();
  // A new number makes coroutines still waiting on behalf of the former offer give up at their
  // next typeInStands.
  typeIn.generation = ++typeInGeneration_;
  typeIn_ = std::move(typeIn);
  // The callback cannot wait itself, so each click starts a coroutine of its own; several checks
  // may then be under way at once.
  typeIn_->clicks = host_.watchUserClicks(typeIn_->tabId, [this](QPointF at) {
    foundation::spawn(typeWhereClicked(at), QStringLiteral("Typing an answer where the user clicked"));
  });
}

QCoro::Task<void> BrowserAgentRuntime::typeWhereClicked(QPointF at) {
  // Clicks made while keys are being pressed are ignored.
  if (!typeIn_ || typeIn_->typing) co_return;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const quint64 generation = typeIn_->generation;
  const QString tabId = typeIn_->tabId;
  // Names this one check in the page: "type-in-3-7" is the third offer and the seventh click,
  // counted across offers. A late result of an earlier click thus cannot be taken for this one's.
  const QString token = QStringLiteral("type-in-%1-%2").arg(generation).arg(++typeInClicks_);
  const QString check =
      agent::AgentPage::fieldWithKeys(at, token, typeIn_->document, typeInKind(typeIn_->text));
  const foundation::Json result = co_await settledPageResult(tabId, token, check);
  // typing is tested again because two clicks may have been checked side by side; the first to get
  // here types and the other ends.
  if (!alive || !typeInStands(generation) || typeIn_->typing) co_return;
  if (textField(result, "reason") == u"left") {
    // Copied out first, because the reset destroys the callback along with the offer. A page that
    // was left ends the offer for good, while the refusals below keep it open for another click.
    const std::function<void(QString)> ended = typeIn_->ended;
    typeIn_.reset();
    if (ended) ended(kPageLeft);
    co_return;
  }
  if (!isTrueField(result, "field")) {
    refuseClick(refusalOf(result));
    co_return;
  }
  co_await typeIntoKeptField(generation, token);
}

// The keys go where the user's typing would go, only while the page has them, the user sees what is typed
// and they stay in the field the user clicked: each key is pressed once the page handled the one before,
// right after the browser found the keys still there. A page that moved them, at once or a moment later,
// gets no key more, and the task still waits for the answer.
QCoro::Task<void> BrowserAgentRuntime::typeIntoKeptField(quint64 generation, QString kept) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const QString tabId = typeIn_->tabId;
  // Split by code points, not UTF-16 units, so a character outside the basic plane is pressed as
  // one key and not as two halves.
  const QList<uint> keys = typeIn_->text.toUcs4();
  const QString stays = agent::AgentPage::keysStayIn(kept);
  const QString afterKey = agent::AgentPage::afterInput();
  // Set before the first wait, so a click in between cannot start a second round of typing.
  typeIn_->typing = true;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const foundation::Json where =
        agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tabId, stays));
    if (!alive || !typeInStands(generation)) co_return;
    const bool seen = host_.pageHasKeys(tabId) && typeIn_->shown && typeIn_->shown();
    // If the page lost the keys or the text is no longer shown, typing stops without a notice; if
    // only the field changed, the user is told. Either way the offer stays armed for another
    // click.
    if (!seen || !isTrueField(where, "field")) {
      typeIn_->typing = false;
      if (seen) refuseClick(kKeysMoved);
      co_return;
    }
    const char32_t key = keys.at(i);
    host_.pressKeys(tabId, QString::fromUcs4(&key, 1));
    const QString token = QStringLiteral("%1-key-%2").arg(kept).arg(i);
    // Only the waiting matters here: the result is dropped, and the next round asks anew where the
    // keys are.
    co_await settledPageResult(tabId, token, afterKey);
    if (!alive || !typeInStands(generation)) co_return;
  }
  // The offer is gone before the callback runs, so the callback may arm a new one without having
  // it wiped here.
  const std::function<void()> typed = typeIn_->typed;
  typeIn_.reset();
  if (typed) typed();
}

void BrowserAgentRuntime::refuseClick(const QString& why) {
  host_.showNotice(why);
  if (typeIn_ && typeIn_->refused) typeIn_->refused(why);
}

// The page answers once it settled the script; until then its answer is pending.
QCoro::Task<foundation::Json> BrowserAgentRuntime::settledPageResult(QString tabId, QString token,
                                                                     QString script) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const QString start = agent::AgentPage::startAsync(token, script);
  const QString poll = agent::AgentPage::pollAsync(token);
  foundation::Json result = agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tabId, start));
  // Bounded, so a page that never settles cannot hold the caller. When the polls run out, the
  // pending answer itself is returned, and it counts as no success.
  for (int polls = 0; polls < kClickCheckPolls && alive && isTrueField(result, "pending"); ++polls) {
    co_await foundation::async::sleep(kClickCheckInterval, *services_.timers);
    if (!alive) co_return foundation::Json(nullptr);
    result = agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tabId, poll));
  }
  co_return alive ? result : foundation::Json(nullptr);
}

// More than a test: an offer whose question no longer stands is reset here, so references into
// typeIn_ must not be kept across the call. A mere generation mismatch leaves the newer offer
// alone.
bool BrowserAgentRuntime::typeInStands(quint64 generation) {
  if (!typeIn_ || typeIn_->generation != generation || !host_.mounted()) return false;
  if (!typeIn_->stands || !typeIn_->stands()) {
    typeIn_.reset();
    return false;
  }
  return true;
}

// The answer belongs to the document the question was asked on: once the task's tab shows another (a
// link, a reload, a redirect, another site; not a step the document pushed itself), nothing is typed and
// the card says so.
void BrowserAgentRuntime::watchQuestionDocument(const TabManagerState& tabs) {
  const AgentState& state = services_.agent->state();
  const qsizetype at = taskTabId_ ? tabs.indexOf(*taskTabId_) : -1;
  if (!asksForAnswer(state) || at < 0) {
    questionPage_.reset();
    return;
  }
  const BrowserTab& tab = tabs.tabs.at(at);
  const QuestionPage seen{state.currentTask->id, state.pendingUserInput->question, tab.url, tab.isLoading};
  const bool same =
      questionPage_ && questionPage_->taskId == seen.taskId && questionPage_->question == seen.question;
  // The first sight of a question only records the page. Later, a new address or a change of the
  // loading flag counts as moved; the flag catches a reload that keeps the address.
  const bool moved = same && (questionPage_->url != seen.url || questionPage_->loading != seen.loading);
  if (!same || moved) questionPage_ = seen;
  if (moved) {
    // A move is only a hint, since a page can change its address without loading another document.
    // The page itself is asked, with the nonce as it is now.
    foundation::spawn(checkQuestionDocument(tab.tabId, observationNonce_, seen),
                      QStringLiteral("Checking the page a question was asked on"));
  }
}

QCoro::Task<void> BrowserAgentRuntime::checkQuestionDocument(QString tabId, QString document,
                                                             QuestionPage question) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  // Named first: g++ 12 may destroy temporaries of a co_await expression twice.
  const QString same = agent::AgentPage::isDocument({agent::DocumentMark::kObserved, document});
  const foundation::Json result = agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tabId, same));
  // A script that failed does not answer "same" either, so it is treated like a changed document.
  if (!alive || isTrueField(result, "same") || !questionPage_) co_return;
  const AgentState& state = services_.agent->state();
  // The question may have been answered or replaced during the wait; a late result must not end
  // the offer of a newer one.
  if (!asksForAnswer(state) || state.currentTask->id != question.taskId ||
      state.pendingUserInput->question != question.question)
    co_return;
  endTypeIn(question);
}

void BrowserAgentRuntime::endTypeIn(const QuestionPage& question) {
  // An offer made for a message, or for another question, has a different key and stays armed. The
  // chat is told in either case.
  if (typeIn_ && typeIn_->answers == questionKey(question.taskId, question.question)) typeIn_.reset();
  services_.chat->endTypeIn(kPageLeft);
}

QCoro::Task<BrowserAgentRuntime::MessagePage> BrowserAgentRuntime::markMessagePage() {
  MessagePage page;
  const std::optional<BrowserTab> active = host_.tabs().activeTab();
  if (!active || !host_.hasWebView(active->tabId)) co_return page;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const QString tabId = active->tabId;
  // A fresh identifier for each call, so showsMessagePage can later tell this document from one
  // loaded after it.
  const QString document = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const QString find = agent::AgentPage::findSecretFields();
  const std::optional<QString> found = co_await host_.evaluateJsOnTab(tabId, find);
  if (!alive) co_return page;
  const QString mark = agent::AgentPage::markDocument(document);
  const foundation::Json marked = agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tabId, mark));
  if (!alive) co_return page;
  // The tab id is filled in only if the page took the mark. Without it the secrets are still
  // returned, but no tab is named for typing into.
  if (isTrueField(marked, "marked")) page.tabId = tabId;
  page.document = document;
  page.secrets = agent::SecretField::secretsOf(agent::AgentPage::decodeResult(found));
  co_return page;
}

QCoro::Task<bool> BrowserAgentRuntime::showsMessagePage(QString tabId, QString document) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  // Named first: g++ 12 may destroy temporaries of a co_await expression twice.
  const QString same = agent::AgentPage::isDocument({agent::DocumentMark::kMessage, document});
  const foundation::Json result = agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tabId, same));
  // False as well when the runtime is gone or the page gave no usable answer, so only a confirmed
  // document counts.
  co_return alive&& isTrueField(result, "same");
}

QCoro::Task<AiPageSecrets> BrowserAgentRuntime::taskPageSecrets() {
  // Without a task tab the answer is "unknown", which keeps a page nobody looked at apart from one
  // searched without a find.
  if (!taskTabId_) co_return AiPageSecrets::unknown();
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const std::optional<QString> raw =
      co_await host_.evaluateJsOnTab(*taskTabId_, agent::AgentPage::findSecretFields());
  if (!alive) co_return AiPageSecrets::unknown();
  co_return agent::SecretField::secretsOf(agent::AgentPage::decodeResult(raw));
}

}  // namespace varnel::browser
