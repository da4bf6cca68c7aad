/*
 * Runs one step of a saved workflow in the active regular tab. Each step waits out a pause, loads
 * its address if needed, and observes the page under a new nonce that is handed to the page host;
 * only then does its own action run. Captures and form drafts go through the automation store,
 * while a saved AI request runs in a separate agent that this code polls until it ends. The
 * session number taken at the start is passed along, so that pauses and polling are checked
 * against the task that began the step.
 */
#include "varnel/browser/agent_tools/workflow_steps.h"

#include "foundation/async/sleep.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/url.h"
#include "varnel/agent/agent_command_router.h"
#include "varnel/agent/agent_page.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/agent_tools/productivity_pages.h"
#include "varnel/browser/agent_tools/workflow_step_host.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/browser_automation_store.h"

namespace varnel::browser {

namespace {

using services::AutomationWorkflowAction;
using services::AutomationWorkflowStep;
using services::AutomationWorkflowStepResult;

// Being noreturn, it can also close execute after the switch, where there is no result to give.
[[noreturn]] void fail(const char* message) { throw foundation::StateError(QString::fromUtf8(message)); }

}  // namespace

// Prepares the page the same way for each action, then switches on the action. Failures leave as
// exceptions, so a returned result means that the step got through.
QCoro::Task<AutomationWorkflowStepResult> WorkflowSteps::execute(AutomationWorkflowStep step) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const quint64 session = context_.host.agentSession();
  co_await waitWhilePaused(session);
  // Read after the pause, because the user may have changed tabs while the task was held.
  const std::optional<BrowserTab> active = context_.container.read(tabManagerProvider)->state().activeTab();
  if (!active || active->isPrivate) fail("Use a regular tab for saved workflows.");
  // A tab already at the exact address is not loaded again, which keeps its present page state.
  if (active->url != step.url) co_await host_.navigateTo(*active, step.url);
  AgentToolErrors::ensureAlive(alive);
  co_await context_.host.waitForAgentPage(active->tabId);
  AgentToolErrors::ensureAlive(alive);

  // Joins the clock's microseconds and the session, so time 5000 in session 3 gives "5000-3".
  // Observations made at different times get different nonces, even within one session.
  const QString nonce = QString::number(context_.clock.now().microsecondsSinceEpoch()) + QLatin1Char('-') +
                        QString::number(session);
  const QString observe = agent::AgentPage::observe(nonce);
  const foundation::Json answer =
      agent::AgentPage::decodeResult(co_await context_.host.evaluateJsOnTab(active->tabId, observe));
  AgentToolErrors::ensureAlive(alive);
  if (!answer.is_object()) fail("The workflow page could not be observed.");
  // The address the page reports is preferred, as a redirect can make it differ from the tab state
  // copied before navigation. That older address is only the fallback.
  const QString observedUrl = answer.contains("url") && answer["url"].is_string()
                                  ? foundation::toQString(answer["url"])
                                  : active->url;
  // Must come before the action: page tools started by a saved request verify against this nonce
  // and address.
  host_.setObservation(nonce, observedUrl);

  switch (step.action) {
    case AutomationWorkflowAction::navigate:
      co_return AutomationWorkflowStepResult{QStringLiteral("Navigation verified."), false};
    case AutomationWorkflowAction::observe:
      // Only the checks matter here: readPage raises an error if the page cannot be read or the
      // expected text is absent, and the page itself is dropped.
      co_await readPage(step, session);
      co_return AutomationWorkflowStepResult{QStringLiteral("Page evidence verified."), false};
    case AutomationWorkflowAction::capture: {
      const services::ObservedProductivityPage page = co_await readPage(step, session);
      AgentToolErrors::ensureAlive(alive);
      if (!step.collectionId) fail("Choose a collection for this capture step.");
      // The item takes the step's claim as its id: a capture repeated after an interruption replaces it.
      services::AutomationCollectionItem item;
      // Without a claim the step's own id is used, so the item still has a stable id.
      item.id = step.executionToken.value_or(step.id);
      item.url = page.url;
      item.title = page.title;
      item.selectedText = page.text;
      item.savedAt = context_.clock.now();
      const auto store = context_.container.read(services::browserAutomationStoreProvider);
      co_await store->addCollectionItem(*step.collectionId, std::move(item));
      co_return AutomationWorkflowStepResult{QStringLiteral("Page evidence saved to the collection."), false};
    }
    case AutomationWorkflowAction::fillDraft:
      co_await fillDraft(std::move(step), *active, observedUrl, session);
      co_return AutomationWorkflowStepResult{std::nullopt, true};
    case AutomationWorkflowAction::aiRequest: {
      const QString request = step.request.value_or(QString());
      if (request.isEmpty()) fail("This step needs an AI request.");
      co_await runRequest(request, *active, session);
      co_return AutomationWorkflowStepResult{QStringLiteral("Browser request completed and verified."),
                                             false};
    }
  }
  fail("The workflow failed.");
}

// Polls the app's agent until it is no longer paused. The session is checked before each sleep and
// once more at the end, so even a call that finds no pause makes one check.
QCoro::Task<void> WorkflowSteps::waitWhilePaused(quint64 session) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const auto agent = context_.container.read(app::agentProvider);
  while (agent->state().isPaused) {
    context_.host.checkAgentSession(session);
    co_await foundation::async::sleep(kPausePoll, context_.timers);
    AgentToolErrors::ensureAlive(alive);
  }
  context_.host.checkAgentSession(session);
}

// Reads the active tab alone and, when the step names an expected text, requires it to be present.
// The tab is looked up again since it may have changed during the awaits before this call.
QCoro::Task<services::ObservedProductivityPage> WorkflowSteps::readPage(AutomationWorkflowStep step,
                                                                        quint64 session) {
  const std::optional<BrowserTab> active = context_.container.read(tabManagerProvider)->state().activeTab();
  if (!active || active->isPrivate) fail("Use a regular tab for saved workflows.");
  // The action is left empty because the call only carries the tab and the session to the reader.
  AgentToolCall call{AgentAction{}, *active, session};
  ProductivityPages reader(context_);
  const QList<services::ObservedProductivityPage> pages = co_await reader.read(std::move(call), false);
  const services::ObservedProductivityPage page = pages.first();
  const QString expected = step.expectedText.value_or(QString());
  // The page's blocks are lines of its text; an expected text may run from one into the next.
  if (!expected.isEmpty() && !QString(page.text).replace(u'\n', u' ').contains(expected, Qt::CaseSensitive)) {
    fail("The expected page text was not found.");
  }
  co_return page;
}

QCoro::Task<void> WorkflowSteps::fillDraft(AutomationWorkflowStep step, BrowserTab tab, QString observedUrl,
                                           quint64 session) {
  const auto store = context_.container.read(services::browserAutomationStoreProvider);
  services::AutomationRef<services::AutomationFormDraft> draft;
  for (const auto& candidate : store->drafts()) {
    if (step.draftId && candidate->id == *step.draftId) draft = candidate;
  }
  // Compares origins, not whole addresses, so a draft can be used on another path of the same
  // site. A missing draft or one without a web origin ends in the same error.
  const std::optional<QString> origin = draft ? foundation::webOrigin(draft->url) : std::nullopt;
  if (!origin || origin != foundation::webOrigin(observedUrl))
    fail("The draft is unavailable on this website.");
  const QList<services::AutomationFormField> preset = draft->fields;
  const std::optional<int> filled = co_await host_.reviewAndFillForm(std::move(tab), preset, session);
  // Zero filled values count as a failure just like a dismissed review, so the step never succeeds
  // without a change to the form.
  if (!filled || *filled <= 0) fail("The form review was cancelled.");
}

// The saved request runs through an agent of its own, so the outer task that ran the workflow keeps its
// plan; it shares the outer task's tab, observation and authorisation, and ends with it.
QCoro::Task<void> WorkflowSteps::runRequest(QString request, BrowserTab tab, quint64 session) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const bool direct = agent::AgentCommandRouter::recognize(request, tab.title, tab.url).has_value();
  // The flag being replaced is kept so that it can be put back once the request ends, whichever
  // way it ends.
  const bool previous = host_.beginSavedRequest(direct, tab.url);
  app::AgentNotifierEnvironment environment;
  environment.timers = &context_.timers;
  environment.clock = &context_.clock;
  // Built with empty callbacks first, because the real ones need a weak pointer to the finished
  // agent.
  auto requestAgent = std::make_shared<app::AgentNotifier>(app::AgentNotifier::Executor{},
                                                           app::AgentNotifier::Planner{}, environment);
  // The agent holds its callbacks, so a shared pointer captured in them would form a cycle and
  // keep it from being freed.
  const std::weak_ptr<app::AgentNotifier> weakAgent = requestAgent;
  // The token is tested before `this` is used, as the agent may call back after this object has
  // gone. The lambda is not a coroutine itself; it returns the member's task, so no coroutine
  // frame depends on its captures.
  requestAgent->setPlanner([this, alive, session](agent::AgentPlanningContext context) {
    if (!alive) throw foundation::StateError(AgentToolErrors::kTaskStopped);
    return planRequestStep(std::move(context), session);
  });
  requestAgent->setExecutor([this, alive, session, weakAgent](AgentAction action) {
    if (!alive) throw foundation::StateError(AgentToolErrors::kTaskStopped);
    return executeRequestAction(std::move(action), session, weakAgent);
  });
  requestAgent->setPolicyCheck(
      [this, alive, weakAgent](const AgentAction& action) -> std::optional<AgentPolicyDecision> {
        const std::shared_ptr<app::AgentNotifier> actor = weakAgent.lock();
        if (!alive || !actor) return std::nullopt;
        return host_.checkPolicy(action, *actor);
      });

  std::exception_ptr failure;
  try {
    requestAgent->startTask(request, true);
    // The agent works on its own, so this loop watches its state: it checks the outer session,
    // stops at a question only the user can answer, passes on permission requests, then sleeps
    // until the next look.
    while (requestAgent->state().isRunning) {
      context_.host.checkAgentSession(session);
      const AgentState state = requestAgent->state();
      if (state.pendingUserInput) {
        fail(
            "This saved workflow needs your input. Run its browser request directly in Assistant to continue "
            "with sign-in or clarification.");
      }
      if (state.pendingPermissionActionId) {
        co_await host_.showPermissionPrompt(*state.pendingPermissionActionId, requestAgent);
        AgentToolErrors::ensureAlive(alive);
      }
      co_await foundation::async::sleep(kRequestPoll, context_.timers);
      AgentToolErrors::ensureAlive(alive);
    }
    const AgentState ended = requestAgent->state();
    // Not running does not mean done: an agent that gave up also leaves the loop, and its summary
    // becomes the error text.
    if (!ended.completedSuccessfully) {
      throw foundation::StateError(ended.completionSummary.value_or(
          QStringLiteral("The saved browser request stopped before verified completion.")));
    }
  } catch (...) {
    // The exception is held so that the cleanup below runs for success and failure alike before it
    // is thrown again.
    failure = std::current_exception();
  }
  // Still running here means that an exception left the loop early, so the agent is stopped before
  // it is disposed.
  if (requestAgent->state().isRunning) requestAgent->stopTask();
  requestAgent->dispose();
  // The host is reached through this object, so the old flag is put back only while the object is
  // alive.
  if (alive) host_.endSavedRequest(previous);
  if (failure) std::rethrow_exception(failure);
}

// The pause awaited is that of the outer task, so pausing it also holds the saved request before
// its next plan.
QCoro::Task<agent::AgentDecision> WorkflowSteps::planRequestStep(agent::AgentPlanningContext context,
                                                                 quint64 session) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  co_await waitWhilePaused(session);
  AgentToolErrors::ensureAlive(alive);
  co_return co_await host_.planStep(std::move(context));
}

QCoro::Task<std::optional<QString>> WorkflowSteps::executeRequestAction(
    AgentAction action, quint64 session, std::weak_ptr<app::AgentNotifier> actor) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  co_await waitWhilePaused(session);
  AgentToolErrors::ensureAlive(alive);
  if (action.type == AgentActionType::addToCart) {
    fail(
        "Run the cart request directly in Assistant so the exact product and website sign-in can be "
        "verified.");
  }
  // Locked only after the pause, since the agent may have ended in the meantime. From here the
  // shared pointer keeps it alive until the action is finished.
  const std::shared_ptr<app::AgentNotifier> acting = actor.lock();
  if (!acting) throw foundation::StateError(AgentToolErrors::kTaskStopped);
  co_return co_await host_.executeAction(std::move(action), acting);
}

}  // namespace varnel::browser
