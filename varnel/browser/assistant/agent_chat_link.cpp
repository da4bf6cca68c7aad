/*
 * Keeps one agent task and its chat turn in step, and carries the user's replies back to the
 * agent. beginTranscript fixes the tab, task and request ids that later calls compare against, and
 * syncTranscript rewrites the task's turn from each agent state until the task ends. A typed reply
 * goes through handleUserReply and resumeWithReply, where it is refused, held for the user's
 * choice, or sent after a fresh look at the page. Because that look is asynchronous, the reply
 * generation, task id and question text decide whether its result still counts.
 */
#include "varnel/browser/assistant/agent_chat_link.h"

#include "foundation/async/spawn.h"
#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/agent/agent_command_router.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/assistant/ai_failure_text.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/security/reply_check.h"
#include "varnel/services/guest_manager.h"

#include <algorithm>
#include <utility>

namespace varnel::browser {

namespace {

using security::PrivacyRedactor;

// statusOf looks for exactly this line in the activity log to tell a cancelled task from a failed
// one, so it must equal the logged text character for character.
const QString kCancelledLine = QStringLiteral("Task cancelled by user.");

// There is no default case; blocked leaves the switch and shares the final return, so a value
// outside the enum would also show as blocked.
AiTaskStepStatus stepStatus(AgentPlanStepStatus status) {
  switch (status) {
    case AgentPlanStepStatus::pending:
      return AiTaskStepStatus::pending;
    case AgentPlanStepStatus::active:
      return AiTaskStepStatus::active;
    case AgentPlanStepStatus::completed:
      return AiTaskStepStatus::completed;
    case AgentPlanStepStatus::blocked:
      break;
  }
  return AiTaskStepStatus::blocked;
}

// Gives an empty string when the record is not an object, the key is missing or its value is not a
// string, so callers need no type checks of their own.
QString textOf(const foundation::Json& map, const char* key) {
  if (!map.is_object()) return {};
  const auto found = map.find(key);
  return found != map.end() && found->is_string() ? foundation::toQString(*found) : QString();
}

// What a reply to `question` is written beside, on a page that holds `page`.
security::ReplySetting settingOf(const AgentUserInputRequest& question, const AiPageSecrets& page) {
  // Sorts the question's own fields by fillable(): a fillable one counts as a secret field on the
  // page, one that is not counts as a part of the page that is unseen. Either adds to what the
  // page look found and never clears it.
  const auto listed = [&question](bool fillable) {
    return std::any_of(question.secretFields.begin(), question.secretFields.end(),
                       [fillable](const AiSecretField& field) { return field.fillable() == fillable; });
  };
  return {.question = question.question,
          .answersQuestion = true,
          .pageSecretField = page.field || listed(true),
          .pageUnseen = page.unseen || listed(false)};
}

bool hasTabWithId(const TabManagerState& tabs, const QString& tabId) {
  return std::any_of(tabs.tabs.begin(), tabs.tabs.end(),
                     [&tabId](const BrowserTab& tab) { return tab.tabId == tabId; });
}

}  // namespace

AgentChatLink::AgentChatLink(Environment environment) : env_(std::move(environment)) {}

// Must run before the other transcript calls: without the three ids set here syncTranscript
// returns early. Setting following_ again makes the assistant show this chat even if the user had
// moved on during an earlier task.
void AgentChatLink::beginTranscript(const BrowserTab& tab, const QString& request, const QString& taskId,
                                    bool researchOnly, bool asTyped) {
  chatTabId_ = tab.tabId;
  taskId_ = taskId;
  researchOnly_ = researchOnly;
  following_ = true;
  const std::shared_ptr<app::TabAiNotifier> conversations = env_.conversations;
  conversations->setPageContext(tab.tabId, tab.title, tab.url);
  // Both branches limit the text to kRequestLimit, but only a request not marked asTyped passes
  // through the redactor.
  const int requestId = conversations->beginTaskRequest(
      tab.tabId, asTyped ? request.left(kRequestLimit) : PrivacyRedactor::text(request, kRequestLimit),
      researchOnly, taskId);
  requestId_ = requestId;
  // The conversation stopped the task's answer (stop, a new question, a cleared chat, a closed tab):
  // the task stops with it.
  const std::weak_ptr<app::AgentNotifier> weakAgent = env_.agent;
  // The handler may run late, so it checks that this link, the browser and the agent still exist,
  // and that the running task is the one it was set for. Without the id check, stopping an old
  // answer could stop a newer task.
  conversations->setAbortHandler(
      tab.tabId,
      [this, alive = lifetime_.token(), weakAgent, taskId] {
        const std::shared_ptr<app::AgentNotifier> agent = weakAgent.lock();
        if (!alive || !env_.mounted() || !agent) return;
        const AgentState& state = agent->state();
        if (!state.isRunning || !state.currentTask || state.currentTask->id != taskId) return;
        cancelProvider();
        agent->stopTask();
      },
      requestId);
}

// Safe to call repeatedly with the same state: it does nothing unless the state, the request and
// the tab's last turn all belong to the remembered task.
void AgentChatLink::syncTranscript(const AgentState& state) {
  // Done before the early returns, so a held reply is dropped once its question is gone even when
  // there is no transcript left to update.
  if (held_ && !waitsForHeldReply(state)) held_.reset();
  if (!env_.mounted() || !chatTabId_ || !taskId_ || !requestId_) return;
  if (!state.currentTask || state.currentTask->id != *taskId_) return;
  const std::shared_ptr<app::TabAiNotifier> conversations = env_.conversations;
  const QString& tabId = *chatTabId_;
  const int requestId = *requestId_;
  if (!conversations->isRequestCurrent(tabId, requestId) || !hasTabWithId(env_.tabs(), tabId)) return;
  const QList<AiTurn> turns = conversations->stateFor(tabId).turns;
  if (turns.isEmpty() || !turns.last().taskProgress || turns.last().taskProgress->taskId != *taskId_) return;
  // Copied before the updates below, because the cancelled branch needs the answer text as it
  // stood before this sync.
  const AiTurn before = turns.last();

  const AiTaskProgress progress = progressFor(state, before.taskProgress);
  conversations->updateTaskProgress(tabId, progress, requestId);
  // While the task runs the answer text is only the current preview, empty when there is none;
  // sources and the finish wait for the end.
  if (state.isRunning) {
    conversations->appendAnswer(tabId, state.answerPreview.value_or(QString()), requestId);
    conversations->setPhase(tabId, state.answerPreview ? AiPhase::answering : AiPhase::thinking, requestId);
    return;
  }

  const bool cancelled = progress.status == AiTaskStatus::cancelled;
  QString answer = state.completionSummary.value_or(QString()).trimmed();
  // A cancelled task without a summary keeps what was already written, marked as partial. The
  // prefix test stops a second sync from adding the mark twice.
  if (answer.isEmpty() && cancelled && !before.isUser() && !before.content.trimmed().isEmpty()) {
    const QString partial = before.content.trimmed();
    answer = partial.startsWith(app::TabAiNotifier::kPartialDraftPrefix)
                 ? partial
                 : app::TabAiNotifier::kPartialDraftPrefix + QStringLiteral("\n\n") + partial;
  } else if (answer.isEmpty() && cancelled) {
    answer = kStopped;
  } else if (answer.isEmpty()) {
    const QString summary = PrivacyRedactor::text(state.progressSummary.value_or(QString()), kUpdateLimit);
    answer = summary.isEmpty() ? kCouldNotFinish : summary;
  }
  conversations->appendAnswer(tabId, answer, requestId);
  // Only pages that were both read and cited become sources. Walking sources_ rather than the
  // unordered set keeps them in reading order.
  const QSet<QString> cited = answerSourceUrls(answer);
  QList<AiSourceRef> sources;
  for (const auto& [key, source] : sources_) {
    if (cited.contains(key)) sources.append(source);
  }
  conversations->setSources(tabId, sources, requestId);
  const bool failed = !state.completedSuccessfully && !cancelled;
  conversations->finish(tabId, {.cancelled = cancelled,
                                .error = failed ? std::optional<QString>(kIncomplete) : std::nullopt,
                                .requestId = requestId});
}

// Carries the earlier updates forward, since the agent state holds only the latest summary, then
// adds the reply just sent and the new summary, and drops the oldest beyond kMaxUpdates.
AiTaskProgress AgentChatLink::progressFor(const AgentState& state,
                                          const std::optional<AiTaskProgress>& previous) {
  AiTaskProgress progress;
  progress.taskId = taskId_.value_or(QString());
  for (const AgentPlanStep& step : state.visiblePlan)
    progress.plan.append({step.title, stepStatus(step.status)});
  progress.updates = previous ? previous->updates : QStringList();
  // The exchange empties sentReply_, so a reply is listed once however many syncs follow. It is
  // added before the summary, so the user's words stand above what the agent reports next.
  if (const std::optional<QString> reply = std::exchange(sentReply_, std::nullopt))
    progress.updates.append(sentReplyLine(*reply));
  const QString summary =
      state.progressSummary ? PrivacyRedactor::text(*state.progressSummary, kUpdateLimit) : QString();
  // Only a repeat of the last update is skipped: summaries A, A, B, A are listed as A, B, A.
  if (!summary.isEmpty() && (progress.updates.isEmpty() || progress.updates.last() != summary)) {
    progress.updates.append(summary);
  }
  while (progress.updates.size() > kMaxUpdates) progress.updates.removeFirst();
  progress.status = statusOf(state);
  if (state.pendingUserInput) {
    progress.pendingInput = AiTaskInput{state.pendingUserInput->kind == AgentUserInputKind::login
                                            ? AiTaskInputKind::login
                                            : AiTaskInputKind::clarification,
                                        state.pendingUserInput->question, state.pendingUserInput->siteUrl,
                                        state.pendingUserInput->secretFields};
  }
  progress.researchOnly = researchOnly_;
  progress.savedOnly =
      state.currentTask && agent::AgentPlannerProtocol::onlySaved(state.currentTask->actions);
  return progress;
}

// The order of the tests matters: an ended task ignores any leftover question or pause, and a
// waiting question is reported ahead of a pause.
AiTaskStatus AgentChatLink::statusOf(const AgentState& state) {
  if (!state.isRunning) {
    if (state.completedSuccessfully) return AiTaskStatus::completed;
    return state.activityLog.contains(kCancelledLine) ? AiTaskStatus::cancelled : AiTaskStatus::failed;
  }
  if (state.pendingUserInput) return AiTaskStatus::waitingForUser;
  if (state.isPaused) return AiTaskStatus::paused;
  // Before the first action and without a preview the task counts as planning; either one makes it
  // running.
  const bool acting = state.currentTask && !state.currentTask->actions.isEmpty();
  return acting || state.answerPreview ? AiTaskStatus::running : AiTaskStatus::planning;
}

// Planner text can arrive after the task or its request has changed, so it is dropped unless both
// still match. A reply with no visible answer clears the earlier preview rather than leaving it on
// show.
void AgentChatLink::publishAnswerPreview(const agent::AgentPlanningContext& context,
                                         const QString& partialReply, const QStringList& readSources) {
  const AgentState& state = env_.agent->state();
  if (!taskId_ || !state.currentTask || state.currentTask->id != *taskId_) return;
  if (context.request != env_.agent->request()) return;
  const std::optional<QString> preview =
      agent::AgentPlannerProtocol::visibleAnswerPreview(partialReply, readSources);
  if (preview) {
    env_.agent->updateAnswerPreview(*taskId_, *preview);
  } else {
    env_.agent->clearAnswerPreview(*taskId_);
  }
}

// Keeps a page only if it is listed in readSources, has text and has a web address. Beyond
// kMaxSources the earliest entries are dropped.
void AgentChatLink::rememberSources(const foundation::Json& observation, const QList<foundation::Json>& pages,
                                    const QStringList& readSources) {
  QList<foundation::Json> records{observation};
  records.append(pages);
  for (const foundation::Json& record : records) {
    const QString url = textOf(record, "url");
    if (!readSources.contains(url) || textOf(record, "text").trimmed().isEmpty()) continue;
    const std::optional<QString> key = chatSourceKey(url);
    if (!key) continue;
    const QString title = record.contains("title") ? textOf(record, "title") : url;
    const AiSourceRef source{PrivacyRedactor::text(title, kSourceTitleLimit), PrivacyRedactor::url(url),
                             QString()};
    const auto existing = std::find_if(sources_.begin(), sources_.end(),
                                       [&key](const auto& entry) { return entry.first == *key; });
    // A page read again gets its new title but keeps its first position in the order.
    if (existing != sources_.end()) {
      existing->second = source;
    } else {
      sources_.emplace_back(*key, source);
    }
  }
  while (sources_.size() > static_cast<size_t>(kMaxSources)) sources_.erase(sources_.begin());
}

// Control words are tried first, so "stop" ends the task even while a question waits, instead of
// being sent as its answer.
bool AgentChatLink::handleUserReply(const QString& text) {
  const AgentState& state = env_.agent->state();
  // Text typed while the assistant shows another conversation is not meant for the task, so it is
  // left to the caller.
  if (!state.isRunning || !chatTabId_ || assistantTabId() != chatTabId_) return false;
  if (const std::optional<QString> control = agent::AgentCommandRouter::taskControl(text)) {
    if (*control == QLatin1String("stop")) {
      env_.agent->stopTask();
    } else if (*control == QLatin1String("pause")) {
      // Any control other than stop or pause resumes; when a sign-in is awaited, it counts as the
      // user saying the sign-in is done.
      env_.agent->pauseTask();
    } else if (state.pendingUserInput && state.pendingUserInput->kind == AgentUserInputKind::login) {
      resumeAfterLogin();
    } else {
      env_.agent->resumeTask();
    }
    return true;
  }
  // With no question waiting, the running task leaves ordinary text to the caller.
  if (!state.pendingUserInput) return false;
  if (state.pendingUserInput->kind == AgentUserInputKind::clarification) {
    resumeWithReply(text);
    return true;
  }
  // Anchored at both ends and blind to case: "Done!" passes, while "done, but it failed" does not
  // and brings up the sign-in hint instead.
  static const foundation::Regex signedIn(
      QStringLiteral("^(done|signed in|logged in|login done|ho gaya|continue|resume)[.! ]*$"), u"i");
  if (signedIn.test(text.trimmed())) {
    resumeAfterLogin();
  } else {
    env_.showSnack(kSignInFirst);
  }
  return true;
}

// Checks the running task against the remembered one, then requires its tab to be in front. Only
// the wrong tab shows a message; a task that is gone fails silently.
bool AgentChatLink::canResume() {
  const AgentState& state = env_.agent->state();
  if (!state.isRunning || !state.currentTask || state.currentTask->id != taskId_) return false;
  if (env_.tabs().activeTabId != env_.taskTabId()) {
    env_.showSnack(kReturnToTask);
    return false;
  }
  return true;
}

bool AgentChatLink::resumeWithReply(const QString& reply) {
  // A new reply replaces the one that waited: whether it leaves, waits or is refused, the earlier one is
  // no longer what the user means to send.
  dropHeldReply();
  // Raised before any check, so even a reply that is then refused cancels the page look still
  // running for an earlier one.
  const quint64 generation = ++replyGeneration_;
  if (!canResume()) return false;
  if (const std::optional<QString> refusal = refusalOf(reply)) {
    env_.showSnack(*refusal);
    return false;
  }
  // Only asks whether a message is left; the count is taken when the reply leaves, so a held or
  // dropped reply costs the guest nothing.
  if (!guestMayReply()) return false;
  const AgentState& state = env_.agent->state();
  if (!state.pendingUserInput) {
    env_.agent->resumeWithUserInput(reply);
    return true;
  }
  const AgentUserInputRequest& question = *state.pendingUserInput;
  // Uses the page findings stored with the question, so a reply that is held on these alone needs
  // no new page look.
  if (security::ReplyCheck::holds(reply, settingOf(question, question.page))) {
    hold(reply);
    return true;
  }
  // True is returned before the outcome is known: the reply may still be sent, held or dropped
  // when the look finishes.
  foundation::spawn(resumeAfterLookingAtThePage(reply, generation),
                    QStringLiteral("Looking at the task's page before a reply leaves"));
  return true;
}

// The reply is taken by value because the coroutine runs on after the caller's string is gone.
QCoro::Task<void> AgentChatLink::resumeAfterLookingAtThePage(QString reply, quint64 generation) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  // A copy, not a reference, so that the question from before the wait can be compared with the
  // one after it.
  const AgentState before = env_.agent->state();
  const AiPageSecrets page = co_await env_.pageSecrets();
  // The token is tested first, as reading replyGeneration_ would be invalid once this link is
  // destroyed.
  if (!alive || generation != replyGeneration_) co_return;
  const AgentState& now = env_.agent->state();
  const bool sameQuestion = now.isRunning && now.currentTask && before.currentTask &&
                            now.currentTask->id == before.currentTask->id && now.pendingUserInput &&
                            before.pendingUserInput &&
                            now.pendingUserInput->question == before.pendingUserInput->question;
  if (!sameQuestion) co_return;
  if (security::ReplyCheck::holds(reply, settingOf(*now.pendingUserInput, page))) {
    // During the wait the user may have changed tabs or used up the guest messages, so both are
    // checked again. canResume comes first so that a reply that cannot go is not counted.
    hold(reply);
  } else if (canResume() && takeGuestMessage()) {
    send(reply, false);
  }
}

QCoro::Task<AiPageSecrets> AgentChatLink::nothingSeen() { co_return AiPageSecrets(); }

bool AgentChatLink::guestMayReply() {
  const std::shared_ptr<services::GuestManager> guests = env_.guests();
  if (!guests || guests->canSendMessage()) return true;
  env_.showSnack(AiFailureText::kGuestLimit);
  return false;
}

// Signed-in users are never counted. The count is raised in a spawned task, so the reply does not
// wait for it.
bool AgentChatLink::takeGuestMessage() {
  if (!guestMayReply()) return false;
  const std::shared_ptr<services::GuestManager> guests = env_.guests();
  if (guests && !guests->isAuthenticated()) {
    foundation::spawn(guests->incrementGuestMessageCount(), QStringLiteral("Counting a guest's reply"));
  }
  return true;
}

// Needs a current task and a pending question, both of which the callers have checked. Task id and
// question are stored with the text so the reply cannot answer a later question.
void AgentChatLink::hold(const QString& reply) {
  const AgentState& state = env_.agent->state();
  held_ = HeldReply{reply, state.currentTask->id, state.pendingUserInput->question};
  env_.heldReplyChanged();
}

void AgentChatLink::send(const QString& reply, bool asTyped) {
  const QString trimmed = reply.trimmed();
  // Set before the agent is resumed, so that progress built during that call can list the reply,
  // and cleared afterwards so that it cannot turn up in a later sync. Only this chat copy is
  // redacted here; the agent receives the reply itself.
  sentReply_ = asTyped ? trimmed : PrivacyRedactor::text(trimmed, kReplyLimit);
  env_.agent->resumeWithUserInput(reply, asTyped);
  sentReply_.reset();
}

// Exactly kReplyLimit characters pass, one more is refused. The link test compares two forms of
// the same reply, and any difference means a link would not arrive as typed.
std::optional<QString> AgentChatLink::refusalOf(const QString& reply) {
  if (reply.size() > kReplyLimit) return kTooLong;
  if (security::ReplyCheck::withLinksAsSent(reply) != security::ReplyCheck::withLinksAsSent(reply, false))
    return kLinkShortened;
  return std::nullopt;
}

void AgentChatLink::dropHeldReply() {
  if (!held_) return;
  held_.reset();
  env_.heldReplyChanged();
}

bool AgentChatLink::waitsForHeldReply(const AgentState& state) const {
  return held_ && state.isRunning && state.currentTask && state.currentTask->id == held_->taskId &&
         state.pendingUserInput && state.pendingUserInput->kind == AgentUserInputKind::clarification &&
         state.pendingUserInput->question == held_->question;
}

std::optional<QString> AgentChatLink::heldReply() const {
  if (!waitsForHeldReply(env_.agent->state())) return std::nullopt;
  return held_->text;
}

// heldReply gives a copy, so the text survives clearing held_. When the tab is wrong or no guest
// message is left, the reply stays held and can be sent later.
void AgentChatLink::sendHeldReply() {
  const std::optional<QString> reply = heldReply();
  if (!reply || !canResume()) return;
  if (!takeGuestMessage()) return;
  held_.reset();
  env_.heldReplyChanged();
  send(*reply, true);
}

// Clears the held reply even when its question is no longer waiting; the caller then gets nothing
// back.
std::optional<QString> AgentChatLink::takeHeldReply() {
  const std::optional<QString> reply = heldReply();
  held_.reset();
  env_.heldReplyChanged();
  return reply;
}

// The reason is tied to the task and question, so it lapses by itself in typeInEnded once either
// changes and needs no reset.
void AgentChatLink::endTypeIn(const QString& why) {
  const AgentState& state = env_.agent->state();
  if (!state.isRunning || !state.currentTask || !state.pendingUserInput) return;
  typeInEnded_ = EndedTypeIn{why, state.currentTask->id, state.pendingUserInput->question};
  env_.heldReplyChanged();
}

std::optional<QString> AgentChatLink::typeInEnded() const {
  const AgentState& state = env_.agent->state();
  if (!typeInEnded_ || !state.isRunning || !state.currentTask || !state.pendingUserInput ||
      state.currentTask->id != typeInEnded_->taskId ||
      state.pendingUserInput->question != typeInEnded_->question)
    return std::nullopt;
  return typeInEnded_->why;
}

void AgentChatLink::resumeAfterLogin() {
  if (canResume() && takeGuestMessage()) env_.agent->resumeAfterLogin();
}

// Falls back to the active tab's own conversation when the chat tab is closed, when one of the two
// tabs is private and the other is not, or when the user looks at an unrelated tab.
std::optional<QString> AgentChatLink::assistantTabId() const {
  const TabManagerState tabs = env_.tabs();
  const std::optional<BrowserTab> active = tabs.activeTab();
  if (!active) return std::nullopt;
  if (!following_ || !chatTabId_) return active->tabId;
  const auto chat = std::find_if(tabs.tabs.begin(), tabs.tabs.end(),
                                 [this](const BrowserTab& tab) { return tab.tabId == *chatTabId_; });
  if (chat == tabs.tabs.end() || chat->isPrivate != active->isPrivate) return active->tabId;
  if (active->tabId == env_.taskTabId() || active->tabId == *chatTabId_) return chatTabId_;
  return active->tabId;
}

// Only a new beginTranscript sets following_ again.
void AgentChatLink::assistantRequestStarted(const QString& conversationTabId) {
  if (conversationTabId != chatTabId_) following_ = false;
}

void AgentChatLink::cancelProvider() {
  if (cloudCancel_) cloudCancel_();
  if (providerCancel_) {
    // Moved out and emptied before the call, so a cancel that leads back here does not run twice.
    // cloudCancel_ stays set and is called each time.
    const std::function<void()> cancel = std::move(providerCancel_);
    providerCancel_ = {};
    cancel();
  }
}

// Redacts before parsing and drops the fragment, so links to two sections of one page give one
// key. Read pages and cited links must both pass through here or they would not match.
std::optional<QString> AgentChatLink::chatSourceKey(const QString& url) {
  std::optional<QUrl> uri = NavigationPolicy::webUri(PrivacyRedactor::url(url));
  if (!uri) return std::nullopt;
  uri->setFragment(QString());
  return uri->toString();
}

// Brackets end a match, so an address inside a Markdown link stops before the closing parenthesis.
// Marks that end a sentence are then cut: "page.html?!" becomes "page.html". Addresses without a
// key are skipped.
QSet<QString> AgentChatLink::answerSourceUrls(const QString& text) {
  static const foundation::Regex address(QStringLiteral("https?://[^\\s<>()\\[\\]]+"), u"gi");
  static const foundation::Regex trailingMarks(QStringLiteral("[.,;:!?]+$"));
  QSet<QString> keys;
  for (const foundation::RegexMatch& match : address.matchAll(text)) {
    if (const std::optional<QString> key =
            chatSourceKey(trailingMarks.replace(match.captured(), QString()))) {
      keys.insert(*key);
    }
  }
  return keys;
}

}  // namespace varnel::browser
