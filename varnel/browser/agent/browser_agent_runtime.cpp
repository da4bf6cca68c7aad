/*
 * Starts a browsing task on the active tab and lends the agent's state machine the callbacks it
 * works through. startBrowserAgent takes a text through a chain of gates, resets the per-task
 * state and installs the planner; the notifier then calls back for plans, policy checks and
 * execution. An action goes from executeAgentAction through the gateway to dispatchAgentAction,
 * judged against a context built from the live tabs, approvals and settings. State changes return
 * through onAgentState, which ends the session once a running task stops. The callbacks carry a
 * lifetime token, because the notifier and the chat can outlive the runtime.
 */
#include "varnel/browser/agent/browser_agent_runtime.h"

#include "foundation/async/spawn.h"
#include "foundation/async/timer_source.h"
#include "foundation/errors.h"
#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/agent/agent_command_router.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/assistant/agent_chat_link.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/security/agent_safety_policy.h"
#include "varnel/security/copyright_policy.h"
#include "varnel/services/olvek_cloud_client.h"

namespace varnel::browser {

namespace {

// Addresses written in a task text; the agent may open them.
QStringList addressesIn(const QString& text) {
  // A match ends at whitespace, an angle bracket or a parenthesis, so an address written in
  // parentheses comes out without the closing one. The pattern is static and is built once, on the
  // first call.
  static const foundation::Regex address(QStringLiteral("https?://[^\\s<>()]+"), u"g");
  QStringList found;
  for (const foundation::RegexMatch& match : address.matchAll(text)) found.append(match.captured());
  return found;
}

// The gateway's records, made while the runtime lives: a step that ends after the page that ran it went
// has no records left to write to.
security::AgentToolGateway::Record whileAlive(security::AgentToolGateway::Record record,
                                              foundation::async::LifetimeToken alive) {
  return [record = std::move(record), alive](QString tool, QString decision, QString category, bool confirmed,
                                             std::optional<bool> success) {
    // Gives a task that finishes at once, so the caller awaits the same type either way. The inner
    // lambda captures nothing, so its coroutine does not depend on the temporary closure.
    if (!alive) return []() -> QCoro::Task<void> { co_return; }();
    return record(std::move(tool), std::move(decision), std::move(category), confirmed, success);
  };
}

}  // namespace

// gateway_ is built from services_ and lifetime_, which works only because both are declared
// before it. The audit callback is copied rather than moved, since recordRefusal still calls
// services_.audit itself.
BrowserAgentRuntime::BrowserAgentRuntime(AgentPageHost& host, BrowserAgentServices services)
    : host_(host), services_(std::move(services)), gateway_(whileAlive(services_.audit, lifetime_.token())) {
  if (!services_.clock) services_.clock = &foundation::currentClock();
  if (!services_.timers) services_.timers = &foundation::async::currentTimerSource();
  const foundation::async::LifetimeToken alive = lifetime_.token();
  app::AgentNotifier& agent = *services_.agent;
  agent.setExecutor([this, alive](AgentAction action) -> QCoro::Task<std::optional<QString>> {
    // This lambda is no coroutine: it throws at the call, and otherwise hands back the task of a
    // member coroutine that owns its parameters, so nothing depends on the closure during the
    // waits.
    if (!alive) throw foundation::StateError(kStopped);
    return executeAgentAction(std::move(action));
  });
  agent.setPolicyCheck([this, alive](const AgentAction& action) -> std::optional<AgentPolicyDecision> {
    if (!alive) return std::nullopt;
    return checkPolicy(action);
  });
  agent.setCheckBeforeAsking([this, alive](AgentAction action) -> QCoro::Task<void> {
    if (!alive) throw foundation::StateError(kStopped);
    return checkBeforeAsking(std::move(action));
  });
  services_.chat->setCloudCancel([this, alive] {
    if (alive) cancelProvider();
  });
  // Taken before listening, so that a task already running now is still recognised as ended when
  // its first stopped state arrives.
  wasRunning_ = agent.state().isRunning;
  subscriptions_.push_back(agent.listen([this](const AgentState& state) { onAgentState(state); }));
}

BrowserAgentRuntime::~BrowserAgentRuntime() {
  // The listener goes first, so state changes set off by the rest of the teardown no longer reach
  // onAgentState.
  subscriptions_.clear();
  promptTimer_.reset();
  // A question still on show is answered no: the page that would act on the answer is going.
  services_.permissions->cancel();
  // Ended before the callbacks are emptied: a copy of one still held elsewhere then finds a dead
  // token and leaves the members alone.
  lifetime_.end();
  services_.chat->setCloudCancel({});
  services_.agent->setExecutor({});
  services_.agent->setPolicyCheck({});
  services_.agent->setCheckBeforeAsking({});
  services_.agent->setPlanner({});
  cancelProvider();
}

// The parameters are taken by value because the coroutine outlives the caller's strings once it
// waits. No per-task member is written until the recheck after the last wait has passed, so a text
// refused at a gate leaves the previous task's data as it was.
QCoro::Task<void> BrowserAgentRuntime::startBrowserAgent(QString text, StartOptions options) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  app::AgentNotifier& agent = *services_.agent;
  if (!options.researchOnly) {
    // Replies and pause, resume or stop are meant for a task already running, so they are taken
    // before the length limit and the check that refuses a second task.
    if (services_.chat->handleUserReply(text)) co_return;
    if (const std::optional<QString> control = agent::AgentCommandRouter::taskControl(text)) {
      if (*control == u"pause") agent.pauseTask();
      if (*control == u"resume") agent.resumeTask();
      if (*control == u"stop") agent.stopTask();
      co_return;
    }
  }
  const QString trimmed = text.trimmed();
  // The size counts UTF-16 units after trimming: 2000 passes, 2001 is refused with a notice.
  if (trimmed.size() > kTaskTextLimit) {
    host_.showNotice(kTooLong);
    co_return;
  }
  const TabManagerState tabs = host_.tabs();
  const std::optional<BrowserTab> active = tabs.activeTab();
  const std::optional<BrowserTab> conversation =
      options.conversationTabId ? findTab(*options.conversationTabId) : active;
  // Both tabs must be private or both not, so a task on a private tab is not written into an
  // ordinary tab's conversation, or the reverse. A named conversation tab that has closed also
  // ends here.
  if (!active || !conversation || active->isPrivate != conversation->isPrivate || trimmed.isEmpty())
    co_return;
  if (agent.state().isRunning) co_return;
  if (services_.conversations->stateFor(conversation->tabId).isBusy()) co_return;
  if (!options.researchOnly) {
    const bool handled = co_await host_.handleLocalFormRequest(text, *active);
    // `alive` is tested before any member is used, since the runtime may have been destroyed
    // during the wait; after that only the coroutine's own locals remain valid.
    if (!alive || handled) co_return;
  }
  if (!host_.mounted()) co_return;
  // A recognised direct command skips the AI consent and private-tab gates below, and checkSession
  // later skips the matching settings for it. A research run is never treated as one.
  const bool local = !options.researchOnly &&
                     agent::AgentCommandRouter::recognize(text, active->title, active->url).has_value();
  // Comes before the consent questions, so nobody is asked to consent to a request that will be
  // blocked; direct commands are held to it too.
  if (security::CopyrightPolicy::assess(text).blocked) {
    co_await host_.showCopyrightResponse(text, *active);
    co_return;
  }
  if (!local) {
    const bool consented = co_await host_.ensureAgentConsent();
    if (!alive || !consented) co_return;
    const bool allowed = co_await host_.allowPrivateAi(*active);
    if (!alive || !allowed) co_return;
  }
  // The waits above let the user switch tabs or start another task, so the earlier findings are
  // checked again. From here to startTask nothing waits, so they still hold when the task starts.
  if (!host_.mounted() || agent.state().isRunning || host_.tabs().activeTabId != active->tabId) co_return;

  // Steps of an earlier task still hold the old number. If one noted 4 and this makes it 5, its
  // next checkSession throws kStopped.
  ++session_;
  localCommand_ = local;
  researchOnly_ = options.researchOnly;
  pageEvidence_.clear();
  services_.chat->clearSources();
  taskTabId_ = active->tabId;
  const std::optional<QUrl> web = NavigationPolicy::webUri(active->url);
  startOrigin_ = web ? foundation::urlOrigin(*web).value_or(QString()) : QString();
  // The allowed destinations start over with each task: the addresses the user wrote, plus the
  // page it starts on if that is a web page.
  allowedUrls_.clear();
  for (const QString& address : addressesIn(text)) allowedUrls_.insert(address);
  if (web) allowedUrls_.insert(active->url);
  observedElements_.clear();

  // The old client is cancelled before the pointer is replaced; afterwards cancelProvider could no
  // longer reach it.
  cancelProvider();
  cloudClient_ = services_.newCloudClient();

  const std::optional<QString> previousTask =
      agent.state().currentTask ? std::optional<QString>(agent.state().currentTask->id) : std::nullopt;
  // Installed before startTask, so it is in place however early the first step is planned.
  agent.setPlanner([this, alive](agent::AgentPlanningContext context) -> QCoro::Task<agent::AgentDecision> {
    if (!alive) throw foundation::StateError(kStopped);
    return planBrowserStep(std::move(context));
  });
  agent.startTask(trimmed, local, options.asTyped);
  const std::optional<AgentTask>& task = agent.state().currentTask;
  // The id tells whether a task was really started: with none, or still the previous one, no
  // transcript is opened and onStarted is not called.
  if (!task || task->id == previousTask) co_return;
  services_.chat->beginTranscript(*conversation, trimmed, task->id, options.researchOnly, options.asTyped);
  services_.chat->syncTranscript(agent.state());
  host_.openAi();
  if (options.onStarted) options.onStarted(task->id);
}

std::function<void()> BrowserAgentRuntime::sessionGuard(quint64 session) const {
  return [this, alive = lifetime_.token(), session] {
    if (!alive) throw foundation::StateError(kStopped);
    checkSession(session);
  };
}

void BrowserAgentRuntime::checkSession(quint64 session) const {
  if (!host_.mounted() || session != session_ || !agentRunning()) throw foundation::StateError(kStopped);
  const PrivacySettings settings = services_.privacy();
  // The settings are read afresh on each call. Turning off either one in mid-task makes the next
  // checked step fail, unless the task is a direct command.
  if (!localCommand_ && !(settings.cloudAiEnabled && settings.sharePageContext)) {
    throw foundation::StateError(kContextDisabled);
  }
  if (localCommand_ || !taskTabId_) return;
  const std::optional<BrowserTab> tab = findTab(*taskTabId_);
  // A tab that is gone passes here; tabsChanged is what stops a task whose tab closed.
  if (!tab || !tab->isPrivate) return;
  if (!settings.allowPrivateAi || !host_.privateAiAllowed(tab->tabId))
    throw foundation::StateError(kPrivateAiOff);
}

void BrowserAgentRuntime::clearResearchOnly() {
  researchOnly_ = false;
  services_.chat->clearResearchOnly();
}

void BrowserAgentRuntime::setObservation(const QString& nonce, const QString& url) {
  observationNonce_ = nonce;
  observedUrl_ = url;
}

// The caller keeps the returned flag for endSavedRequest. With localCommand_ false, passing true
// sets it to true and returns false.
bool BrowserAgentRuntime::beginSavedRequest(bool localCommand, const QString& url) {
  allowedUrls_.insert(url);
  return std::exchange(localCommand_, localCommand);
}

void BrowserAgentRuntime::privacyChanged(const PrivacySettings& previous, const PrivacySettings& current) {
  // Only a switch from on to off counts; turning sharing on, or leaving it off, clears nothing.
  const bool sharingEnded = (previous.cloudAiEnabled && !current.cloudAiEnabled) ||
                            (previous.sharePageContext && !current.sharePageContext) ||
                            (previous.shareBrowsingContext && !current.shareBrowsingContext);
  if (sharingEnded) {
    services_.agent->navigationEvidence().clear();
    services_.chat->clearSources();
  }
  if (!previous.allowPrivateAi || current.allowPrivateAi || localCommand_) return;
  const TabManagerState tabs = host_.tabs();
  // Before the first task there is no task tab, so the active one stands in.
  const std::optional<BrowserTab> tab = taskTabId_ ? findTab(*taskTabId_) : tabs.activeTab();
  if (!tab || !tab->isPrivate) return;
  // Ending the session first makes waiting steps fail before stopTask changes the state.
  // onAgentState may then end it again, which does no harm, since session numbers are only
  // compared for equality.
  endSession();
  if (agentRunning()) {
    services_.agent->stopTask();
    services_.agent->addLog(kPrivateAiOff);
  }
}

void BrowserAgentRuntime::onAgentState(const AgentState& state) {
  watchPendingPermission(state);
  watchQuestionDocument(host_.tabs());
  // The answer waiting for the user's click belongs to what it answers only.
  if (typeIn_ && (!typeIn_->stands || !typeIn_->stands())) typeIn_.reset();
  // Only the change from running to stopped counts: for the states running, running, stopped,
  // stopped, the session ends once, at the third.
  const bool ended = wasRunning_ && !state.isRunning;
  wasRunning_ = state.isRunning;
  if (ended) endSession();
}

// Raising the number interrupts nothing by itself; each waiting step fails at its next
// checkSession, while the provider request is cancelled at once.
void BrowserAgentRuntime::endSession() {
  ++session_;
  pageEvidence_.clear();
  cancelProvider();
}

void BrowserAgentRuntime::cancelProvider() {
  if (cloudClient_) cloudClient_->cancel();
  // The abort is taken out of the member before it is called, so a nested cancelProvider finds
  // null and does not run it twice, and the local pointer keeps the function alive during the
  // call.
  if (const std::shared_ptr<const std::function<void()>> abort = std::exchange(backendAbort_, nullptr))
    (*abort)();
}

void BrowserAgentRuntime::tabsChanged(const TabManagerState& tabs) {
  services_.permissions->cancelIfInvalid();
  watchQuestionDocument(tabs);
  const std::optional<QString>& chatTab = services_.chat->chatTabId();
  const bool chatTabGone = chatTab && tabs.indexOf(*chatTab) < 0;
  const bool taskTabGone = taskTabId_ && tabs.indexOf(*taskTabId_) < 0;
  if (!chatTabGone && !taskTabGone) return;
  services_.chat->clearSources();
  // The session needs no ending here: the stopped state reaches onAgentState, which does it.
  if (agentRunning()) services_.agent->stopTask();
}

bool BrowserAgentRuntime::agentRunning() const { return services_.agent->state().isRunning; }

QString BrowserAgentRuntime::authorizedUserContext() const {
  return services_.agent->authorizedUserContext();
}

std::optional<QString> BrowserAgentRuntime::storageAnswer() const {
  return services_.agent->storageClarification();
}

// Gives a copy from the tab list of this moment, so look the tab up again after a wait.
std::optional<BrowserTab> BrowserAgentRuntime::findTab(const QString& tabId) const {
  const TabManagerState tabs = host_.tabs();
  const qsizetype at = tabs.indexOf(tabId);
  if (at < 0) return std::nullopt;
  return tabs.tabs.at(at);
}

bool BrowserAgentRuntime::browsingContextAllowed() const {
  return localCommand_ || services_.privacy().shareBrowsingContext;
}

// The user's words, the approvals and the task's actions come from `actor`, or from the app's
// agent when it is null. Tabs, allowed addresses and observed elements come from this runtime in
// both cases.
security::AgentAuthorizationContext BrowserAgentRuntime::authorizationContext(
    const AgentAction& action, const app::AgentNotifier* actor) const {
  const app::AgentNotifier& acting = actor ? *actor : *services_.agent;
  const TabManagerState tabs = host_.tabs();
  const std::optional<BrowserTab> active = tabs.activeTab();
  security::AgentAuthorizationContext context;
  context.authorizedUserContext = acting.authorizedUserContext();
  context.currentUrl = active ? active->url : QString();
  context.taskTabId = taskTabId_.value_or(QString());
  context.activeTabId = tabs.activeTabId.value_or(QString());
  context.allowedDestinations = allowedUrls_;
  context.observedElements = observedElements_;
  context.privateTab = active && active->isPrivate;
  context.browsingContextAllowed = browsingContextAllowed();
  context.actionConfirmed = acting.isActionConfirmed(action);
  context.researchOnly = researchOnly_;
  context.observedUrl = observedUrl_;
  if (const std::optional<AgentTask>& task = acting.state().currentTask) {
    for (const AgentAction& other : task->actions) {
      if (other.type != AgentActionType::openTab || other.id == action.id) continue;
      // A failed tab opening counts like a completed one. When a third openTab is judged after one
      // completed and one failed, openedTabs rises by 2; if the user confirmed either,
      // moreTabsApproved is true. The action being judged is left out.
      if (other.status == AgentActionStatus::completed || other.status == AgentActionStatus::failed) {
        ++context.openedTabs;
      }
      context.moreTabsApproved = context.moreTabsApproved || acting.isActionConfirmed(other);
    }
  }
  return context;
}

AgentPolicyDecision BrowserAgentRuntime::checkPolicy(const AgentAction& action,
                                                     const app::AgentNotifier* actor) const {
  // One context serves both the decision and the record, so the log shows the same confirmation
  // the policy saw.
  const security::AgentAuthorizationContext context = authorizationContext(action, actor);
  const AgentPolicyDecision decision = security::AgentSafetyPolicy::evaluate(action, context);
  if (decision.permission == AgentPermission::deny) {
    recordRefusal(action, agentPermissionName(decision.permission), decision.code, context.actionConfirmed);
  }
  return decision;
}

void BrowserAgentRuntime::recordRefusal(const AgentAction& action, const QString& decision,
                                        const QString& category, bool confirmed) const {
  // The callers are synchronous, so the record runs as a task of its own. The last argument is the
  // success flag, false because the action did not run.
  foundation::spawn(services_.audit(agentActionTypeName(action.type), decision, category, confirmed, false),
                    QStringLiteral("Recording a refused agent action"));
}

QCoro::Task<std::optional<QString>> BrowserAgentRuntime::executeAgentAction(
    AgentAction action, std::shared_ptr<app::AgentNotifier> actor) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  // A builder rather than a finished context, so tabs and approvals are read when the gateway asks
  // for them. Capturing `actor` keeps that agent alive through the gateway's waits.
  security::AgentToolGateway::ContextBuilder context = [this, action, actor, alive] {
    if (!alive) throw foundation::StateError(kStopped);
    return authorizationContext(action, actor.get());
  };
  security::AgentToolGateway::Run run = [this, action, alive]() -> QCoro::Task<std::optional<QString>> {
    if (!alive) throw foundation::StateError(kStopped);
    return dispatchAgentAction(action);
  };
  // Named first: g++ 12 may destroy temporaries of a co_await expression twice.
  QCoro::Task<std::optional<QString>> execution =
      gateway_.execute(action, std::move(context), std::move(run));
  co_return co_await std::move(execution);
}

}  // namespace varnel::browser
