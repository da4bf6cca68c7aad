/*
 * Turns an agent action that waits for permission, or a download, into a question to the user, and
 * carries the answer back. A change in the agent's state schedules a prompt, which asks through
 * the shared permission controller and then approves or denies the action. A download is wrapped
 * in an action of its own and queues in downloadQuestions_ until the earlier ones are answered.
 * Both paths give the controller a predicate that tells whether the question still applies, and
 * have it checked again whenever the agent's state changes. Once an answer arrives, the lifetime
 * token is tested before members are used.
 */
#include "foundation/async/spawn.h"
#include "foundation/async/timer_source.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent/permission_facts.h"
#include "varnel/browser/assistant/agent_chat_link.h"
#include "varnel/security/agent_safety_policy.h"

#include <QUuid>

#include <algorithm>

namespace varnel::browser {

namespace {

// Returns a copy, so the result stays usable across a suspension while the agent's own action list
// changes.
std::optional<AgentAction> findAction(const AgentState& state, const QString& actionId) {
  if (!state.currentTask) return std::nullopt;
  for (const AgentAction& action : state.currentTask->actions) {
    if (action.id == actionId) return action;
  }
  return std::nullopt;
}

// What a prompt was asked about, to tell later whether it still applies.
struct PromptSnapshot {
  AgentAction action;
  QString taskId;
  std::optional<QString> activeTabId;
  QString activeUrl;
  // planBrowserStep sets a new observationNonce_ each time it is about to look at the page, so a
  // differing value means that the page was observed again after the question was asked.
  QString nonce;
  std::optional<QString> assistantTabId;
};

}  // namespace

// Acts only when the pending id changes to another one. The ids a, a lead to one prompt, while a,
// none, a lead to two, because lastPending_ is also updated when nothing is pending.
void BrowserAgentRuntime::watchPendingPermission(const AgentState& state) {
  services_.permissions->cancelIfInvalid();
  const std::optional<QString> pending = state.pendingPermissionActionId;
  const bool changed = pending && pending != lastPending_;
  lastPending_ = pending;
  if (!changed) return;
  // After the frame that shows the waiting task, and only if the agent still waits for this action.
  promptTimer_ = services_.timers->schedule(
      std::chrono::milliseconds(0), [this, alive = lifetime_.token(), id = *pending] {
        // The lifetime token has to come first: services_ belongs to the runtime, which may be
        // gone when the timer fires.
        if (!alive || services_.agent->state().pendingPermissionActionId != id) return;
        foundation::spawn(showAgentPermissionPrompt(id), QStringLiteral("Asking before an agent action"));
      });
}

// Without an actor the question is about the runtime's own agent. With one, that actor's state is
// used and receives the answer, but the question also lapses once the runtime's own agent stops
// running.
QCoro::Task<void> BrowserAgentRuntime::showAgentPermissionPrompt(QString actionId,
                                                                 std::shared_ptr<app::AgentNotifier> actor) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const bool explicitActor = actor != nullptr;
  const std::shared_ptr<app::AgentNotifier> acting = explicitActor ? actor : services_.agent;
  const std::optional<AgentAction> action = findAction(acting->state(), actionId);
  if (!action || !host_.mounted()) co_return;
  const std::shared_ptr<AssistantPermissionController> controller = services_.permissions;
  // The same question is already open, so this call only waits for it to end. The call that opened
  // it applies the answer; doing that here too would approve or deny the action twice.
  if (const PermissionRequestPtr held = controller->state();
      held && held->actor().lock() == acting && held->action().id == actionId && held->isCurrent()) {
    co_await held->answer();
    co_return;
  }

  const TabManagerState tabs = host_.tabs();
  const std::optional<BrowserTab> active = tabs.activeTab();
  // Reading currentTask is valid here because findAction found the action in it and nothing has
  // suspended since.
  const PromptSnapshot snapshot{*action,           acting->state().currentTask->id,
                                tabs.activeTabId,  active ? active->url : QString(),
                                observationNonce_, services_.chat->assistantTabId()};
  // A weak reference keeps an open question from prolonging the agent's life; a lock that fails
  // makes the question lapse.
  const std::weak_ptr<app::AgentNotifier> weakActor = acting;
  auto isCurrent = [this, alive, weakActor, snapshot, explicitActor] {
    if (!alive || !host_.mounted()) return false;
    const std::shared_ptr<app::AgentNotifier> agent = weakActor.lock();
    if (!agent || agent->isDisposed()) return false;
    const AgentState& state = agent->state();
    if (!state.isRunning || state.isPaused || !state.currentTask ||
        state.currentTask->id != snapshot.taskId) {
      return false;
    }
    // The action is looked up again by id and compared by content, so a step whose arguments were
    // changed under the same id is not covered by an answer to the old one.
    const std::optional<AgentAction> now = findAction(state, snapshot.action.id);
    if (!now || now->type != snapshot.action.type || now->description != snapshot.action.description ||
        now->arguments != snapshot.action.arguments) {
      return false;
    }
    if (state.pendingPermissionActionId != snapshot.action.id) return false;
    if (explicitActor && !services_.agent->state().isRunning) return false;
    const TabManagerState tabs = host_.tabs();
    const std::optional<BrowserTab> active = tabs.activeTab();
    return tabs.activeTabId == snapshot.activeTabId &&
           (active ? active->url : QString()) == snapshot.activeUrl &&
           services_.chat->assistantTabId() == snapshot.assistantTabId && observationNonce_ == snapshot.nonce;
  };
  // The sheet tells what will happen from the action and the observed page, and asks with the policy's
  // own sentence for this confirmation.
  const foundation::Json element = observedElements_.value(action->argument(QStringLiteral("elementId")));
  // Evaluated for its wording only; the user is asked whatever it decides. Its message is used if
  // the policy asks for confirmation, otherwise the general confirmation text is.
  const AgentPolicyDecision decision =
      security::AgentSafetyPolicy::evaluate(*action, authorizationContext(*action, acting.get()));
  const QString policyText = decision.permission == AgentPermission::confirm
                                 ? decision.message
                                 : security::AgentSafetyPolicy::confirmationText(*action, snapshot.activeUrl);
  const auto request = std::make_shared<const AssistantPermissionRequest>(
      *action, snapshot.assistantTabId, snapshot.activeUrl, std::move(isCurrent), weakActor,
      active && active->isPrivate, PermissionFacts::of(*action, element, snapshot.activeUrl), policyText);
  // The listener holds the controller and not the runtime, so it needs no lifetime check of its
  // own.
  foundation::Subscription watch =
      acting->listen([controller](const AgentState&) { controller->cancelIfInvalid(); });
  // The task is kept and awaited further down, so that openAi() can run while the answer is
  // pending. Awaiting it here would delay that until after the user had answered.
  QCoro::Task<bool> answer = controller->request(request);
  if (request->isCurrent()) host_.openAi();
  const bool allowed = co_await std::move(answer);
  watch.cancel();
  if (!alive) co_return;
  const std::shared_ptr<app::AgentNotifier> agent = weakActor.lock();
  // If another action is pending by now, or none, the answer belongs to nothing and is dropped
  // without approving or denying.
  if (!host_.mounted() || !agent || agent->state().pendingPermissionActionId != actionId) co_return;
  // A yes counts only while the snapshot still matches. If the active tab's address has changed
  // but the action is still pending, the yes ends as a denial.
  if (allowed && request->isCurrent()) {
    agent->approveAction(actionId);
  } else {
    recordRefusal(*action, QStringLiteral("deny"), QStringLiteral("not_approved"), false);
    agent->denyAction(actionId);
  }
}

// Finds the oldest unanswered question ahead of the given one, or null when it is its turn.
// Answered entries may still be listed, since each is removed only when its own coroutine resumes,
// so they are skipped.
std::shared_ptr<const AssistantPermissionRequest> BrowserAgentRuntime::openQuestionBefore(
    const std::shared_ptr<const AssistantPermissionRequest>& request) const {
  for (const std::shared_ptr<const AssistantPermissionRequest>& question : downloadQuestions_) {
    if (question == request) break;
    if (!question->isAnswered()) return question;
  }
  return nullptr;
}

QCoro::Task<bool> BrowserAgentRuntime::confirmDownload(QString tabId, QString url, QString fileName,
                                                       QString mimeType, bool heldForTheUser) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const AgentState& state = services_.agent->state();
  // When no task tab is set, the active tab stands in for it.
  const std::optional<QString> taskTab = taskTabId_ ? taskTabId_ : host_.tabs().activeTabId;
  const bool ofTheTask = taskTab == tabId;
  // A download that neither comes from the task's tab nor is held for the user passes without a
  // question.
  if (!ofTheTask && !heldForTheUser) co_return true;
  // A research-only run refuses its downloads without asking, and so does an unmounted host, which
  // could not show the question.
  if ((ofTheTask && state.isRunning && researchOnly_) || !host_.mounted()) co_return false;

  // Asked as the step that led to it, in the assistant's words for that step.
  QString step = QStringLiteral("Download a file");
  if (ofTheTask && state.isRunning && state.currentTask) {
    const QList<AgentAction>& actions = state.currentTask->actions;
    // Takes the first running action; if there is none, the general wording above stays.
    const auto running = std::ranges::find(actions, AgentActionStatus::running, &AgentAction::status);
    if (running != actions.end()) step = running->description;
  }
  AgentAction download;
  download.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  download.type = AgentActionType::download;
  download.description = step;
  download.needsConfirmation = true;
  download.arguments = {{QStringLiteral("url"), url}, {QStringLiteral("filename"), fileName}};
  // The file waits for the user's answer, also past the end of the task that led to it: a page may start
  // it after the task's last step, and nothing of it is kept unless the user allows it.
  auto isCurrent = [this, alive, tabId] { return alive && host_.mounted() && findTab(tabId).has_value(); };
  const std::optional<BrowserTab> tab = findTab(tabId);
  const auto request = std::make_shared<const AssistantPermissionRequest>(
      download, services_.chat->assistantTabId(), tab ? tab->url : QString(), std::move(isCurrent),
      services_.agent, tab && tab->isPrivate, PermissionFacts::ofDownload(url, fileName, mimeType),
      security::AgentSafetyPolicy::confirmationText(download, url));
  const std::shared_ptr<AssistantPermissionController> controller = services_.permissions;
  // Joins the queue before the first wait, so that downloads arriving meanwhile line up behind
  // this one.
  downloadQuestions_.push_back(request);
  // One file on the sheet at a time, in the order they came: a question put on it answers the one shown
  // there no, and that file would be lost without the user being asked.
  for (auto before = openQuestionBefore(request); before; before = openQuestionBefore(request)) {
    co_await before->answer();
    if (!alive) co_return false;
  }
  foundation::Subscription watch =
      services_.agent->listen([controller](const AgentState&) { controller->cancelIfInvalid(); });
  QCoro::Task<bool> answer = controller->request(request);
  if (request->isCurrent()) host_.openAi();
  const bool allowed = co_await std::move(answer);
  watch.cancel();
  if (!alive) co_return false;
  // Reached only while the runtime lives, as the list is its member. The entry is found by
  // pointer, so another question about the same file stays.
  std::erase(downloadQuestions_, request);
  if (!allowed) recordRefusal(download, QStringLiteral("deny"), QStringLiteral("not_approved"), false);
  co_return allowed;
}

}  // namespace varnel::browser
