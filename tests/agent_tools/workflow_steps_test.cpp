/*
 * Runs workflow steps against a real tab manager and store but a scripted page, and checks the
 * step's output, its error text and the calls that reached the step host. The fake host's
 * navigation changes the tab's address in the tab manager, and the fixture's script evaluator
 * reads that address back, so a step sees the page it has just loaded. Most tests pass one step to
 * WorkflowSteps directly, while the last one sends a stored workflow through the runWorkflow tool
 * and a runner. Tests steer the outcome by changing the page text, the form answer or the planned
 * decisions between steps.
 */
#include "varnel/browser/agent_tools/workflow_steps.h"
#include "agent_tools_fixture.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/automation_tools.h"
#include "varnel/browser/agent_tools/workflow_step_host.h"
#include "varnel/browser/handoff_tabs.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/browser_automation_store.h"

namespace test {
namespace {

using varnel::AgentActionType;
using varnel::services::AutomationWorkflowAction;
using varnel::services::AutomationWorkflowStep;
using varnel::services::AutomationWorkflowStepResult;

// The page's side of a saved workflow: navigation moves the tab, the form review answers what the test
// says, and the saved request's agent plans the decisions the test lists, one per planning step.
class FakeStepHost : public varnel::browser::WorkflowStepHost {
 public:
  explicit FakeStepHost(varnel::browser::TabManager& tabs) : tabs_(tabs) {}

  QCoro::Task<void> navigateTo(varnel::BrowserTab tab, QString url) override {
    navigated.append(url);
    // The tab's stored address is what the fixture's evaluator reports as the page's url. Without
    // this update the tab would stay on its old address, and a second step for the same page would
    // load it again.
    tabs_.updateTab(tab.tabId, {.url = url});
    co_return;
  }
  void setObservation(const QString& nonce, const QString& url) override {
    observationNonce = nonce;
    observedUrl = url;
  }
  // A count means the user accepted the review and std::nullopt means it was cancelled. The answer
  // comes from the filled field, whatever preset is passed in.
  QCoro::Task<std::optional<int>> reviewAndFillForm(varnel::BrowserTab,
                                                    QList<varnel::services::AutomationFormField> preset,
                                                    quint64) override {
    // Keeps the first preset value as proof of which draft arrived. An empty preset still adds an
    // entry, so the list's size is the number of reviews.
    reviewed.append(preset.isEmpty() ? QString() : preset.first().value);
    co_return filled;
  }
  QCoro::Task<varnel::agent::AgentDecision> planStep(varnel::agent::AgentPlanningContext) override {
    ++plans;
    // takeFirst() needs a non-empty list, so a plan that has run out ends the request as a failure
    // instead. A test can therefore list fewer decisions than the agent asks for.
    if (decisions.isEmpty()) co_return finished(false, QStringLiteral("Out of plans."));
    co_return decisions.takeFirst();
  }
  QCoro::Task<std::optional<QString>> executeAction(varnel::AgentAction action,
                                                    std::shared_ptr<varnel::app::AgentNotifier>) override {
    executed.append(varnel::agentActionTypeName(action.type));
    co_return QStringLiteral("Clicked the button.");
  }
  // A click needs confirmation until the acting agent has it recorded as confirmed, and other
  // action types pass at once. An addToCart action is allowed here, so a test that sees one
  // refused knows that the refusal came from elsewhere.
  std::optional<varnel::AgentPolicyDecision> checkPolicy(
      const varnel::AgentAction& action, const varnel::app::AgentNotifier& actor) const override {
    if (action.type != AgentActionType::click || actor.isActionConfirmed(action)) {
      return varnel::AgentPolicyDecision::allowed();
    }
    return varnel::AgentPolicyDecision{varnel::AgentPermission::confirm, QStringLiteral("confirm_click"),
                                       QStringLiteral("Click the button?")};
  }
  bool beginSavedRequest(bool directCommand, const QString& url) override {
    allowed.append(url);
    directCommands.append(directCommand);
    return false;
  }
  // Counted so that a test can check that a request which began was also closed, including one
  // that failed.
  void endSavedRequest(bool) override { ++ended; }
  QCoro::Task<void> showPermissionPrompt(QString actionId,
                                         std::shared_ptr<varnel::app::AgentNotifier> actor) override {
    prompts.append(actionId);
    // Approval goes to the agent that was handed in, not to one looked up in the container,
    // because a saved request runs on an agent separate from the app's. It is given before the
    // prompt returns, so no test has to wait for a user.
    actor->approveAction(actionId);
    co_return;
  }

  // Leaves the action unset, which makes the decision an outcome rather than something to carry
  // out.
  static varnel::agent::AgentDecision finished(bool success, const QString& summary) {
    varnel::agent::AgentDecision decision;
    decision.summary = summary;
    decision.success = success;
    return decision;
  }
  static varnel::agent::AgentDecision click() {
    varnel::AgentAction action;
    action.id = varnel::services::newAutomationId();
    action.type = AgentActionType::click;
    action.description = QStringLiteral("Press order");
    action.arguments = {{QStringLiteral("elementId"), QStringLiteral("e1")}};
    varnel::agent::AgentDecision decision;
    decision.action = action;
    return decision;
  }

  // Held by reference, so the tab manager must outlive this host.
  varnel::browser::TabManager& tabs_;
  QStringList navigated;
  QString observationNonce;
  QString observedUrl;
  // Two fields count as filled unless a test resets this to act out a cancelled review.
  std::optional<int> filled = 2;
  QStringList reviewed;
  // Taken from the front, one per planning step. Assigning a new list also drops decisions left
  // over from an earlier request.
  QList<varnel::agent::AgentDecision> decisions;
  int plans = 0;
  QStringList executed;
  QStringList allowed;
  QList<bool> directCommands;
  int ended = 0;
  QStringList prompts;
};

// One step at a time in the active tab of a fake page whose every script answers the same page.
class WorkflowStepsTest : public AgentToolsTest {
 protected:
  // The base fixture goes first, since the container, host, timers and clock used below belong to
  // it. The steps are built last because they are given the context and the step host by
  // reference.
  void SetUp() override {
    AgentToolsTest::SetUp();
    store_ = container_.read(varnel::services::browserAutomationStoreProvider);
    tabs_ = container_.read(varnel::browser::tabManagerProvider);
    varnel::browser::NewTab start;
    start.url = QStringLiteral("https://shop.test/cart");
    activeTab_ = runTask(tabs_->createTab(start));
    host_.evaluator = [this](const QString& tabId, const QString&) -> std::optional<QString> {
      // The JSON text null acts as a page that gives no observation, which is how a test makes the
      // page unreadable.
      if (!pageText) return QStringLiteral("null");
      // The address is looked up at call time, so it follows navigation. The tab must still be in
      // the state, because its index goes straight into at().
      const QString url = tabs_->state().tabs.at(tabs_->state().indexOf(tabId)).url;
      return QString::fromStdString(foundation::Json{{"url", foundation::jsonString(url)},
                                                     {"title", "Order"},
                                                     {"text", foundation::jsonString(*pageText)}}
                                        .dump());
    };
    stepHost_ = std::make_shared<FakeStepHost>(*tabs_);
    context_ = std::make_unique<varnel::browser::AgentToolContext>(host_, container_, timers_, clock_);
    steps_ = std::make_unique<varnel::browser::WorkflowSteps>(*context_, *stepHost_);
  }
  void TearDown() override {
    // Released in reverse order of creation: the steps refer to the context, which in turn was
    // built on the base fixture's objects. The runner holds a pointer to timers_, so it is
    // disposed before the base fixture is torn down.
    steps_.reset();
    context_.reset();
    if (runner_) runner_->dispose();
    AgentToolsTest::TearDown();
  }

  // The default address differs from the cart page the tab starts on, so a first step made with it
  // has to navigate.
  static AutomationWorkflowStep step(AutomationWorkflowAction action,
                                     const QString& url = QStringLiteral("https://shop.test/order")) {
    AutomationWorkflowStep made;
    made.id = varnel::services::newAutomationId();
    made.label = varnel::services::automationWorkflowActionName(action);
    made.action = action;
    made.url = url;
    return made;
  }

  AutomationWorkflowStepResult execute(AutomationWorkflowStep step) {
    return runAdvancing(steps_->execute(std::move(step)));
  }
  // Returns the message of a UserError, and other exceptions escape and fail the test. A step that
  // succeeds gives a placeholder text, so comparing it with an expected message fails instead of
  // passing unnoticed.
  QString failed(AutomationWorkflowStep step) {
    try {
      execute(std::move(step));
    } catch (const foundation::UserError& error) {
      return error.message();
    }
    return QStringLiteral("(no failure)");
  }

  // The draft's address decides where it may be used, and its single value, Pune, is what the fake
  // host records when the draft reaches the review.
  void saveDraft(const QString& id, const QString& url) {
    varnel::services::AutomationFormDraft draft;
    draft.id = id;
    draft.name = QStringLiteral("Shipping");
    draft.url = url;
    draft.updatedAt = clock_.now();
    draft.fields = {{QStringLiteral("city"), QStringLiteral("Pune")}};
    runTask(store_->saveDraft(draft));
  }

  std::optional<QString> pageText = QStringLiteral("Order placed");
  std::shared_ptr<varnel::services::BrowserAutomationStore> store_;
  varnel::browser::TabManagerPtr tabs_;
  QString activeTab_;
  std::shared_ptr<FakeStepHost> stepHost_;
  std::unique_ptr<varnel::browser::AgentToolContext> context_;
  std::unique_ptr<varnel::browser::WorkflowSteps> steps_;
  std::shared_ptr<varnel::services::BrowserAutomationRunner> runner_;
};

TEST_F(WorkflowStepsTest, AStepLoadsItsPageAndInstallsTheObservationForTheTasksLaterTools) {
  const AutomationWorkflowStepResult result = execute(step(AutomationWorkflowAction::navigate));
  EXPECT_EQ(result.output, QStringLiteral("Navigation verified."));
  EXPECT_FALSE(result.pause);
  EXPECT_EQ(stepHost_->navigated, QStringList{QStringLiteral("https://shop.test/order")});
  // The nonce joins the clock's time in microseconds and the host's session number with a hyphen.
  // It can be compared exactly because the test reads the same clock.
  EXPECT_EQ(stepHost_->observationNonce, QString::number(clock_.now().microsecondsSinceEpoch()) +
                                             QStringLiteral("-") + QString::number(host_.session));
  EXPECT_EQ(stepHost_->observedUrl, QStringLiteral("https://shop.test/order"));
  EXPECT_TRUE(host_.events.contains(QStringLiteral("wait:") + activeTab_));

  execute(step(AutomationWorkflowAction::navigate));
  EXPECT_EQ(stepHost_->navigated.size(), 1) << "a tab already on the address is not loaded again";

  pageText.reset();
  EXPECT_EQ(failed(step(AutomationWorkflowAction::navigate)),
            QStringLiteral("The workflow page could not be observed."));
  // The page is still unreadable here, yet the expected message is the stop, so a stopped task is
  // reported ahead of a failed observation.
  host_.stopped = true;
  EXPECT_EQ(failed(step(AutomationWorkflowAction::navigate)), QStringLiteral("Task stopped."));
}

TEST_F(WorkflowStepsTest, ObservedTextMustMatchInLetterCaseAndACaptureKeepsOneItemPerStep) {
  AutomationWorkflowStep observe = step(AutomationWorkflowAction::observe);
  observe.expectedText = QStringLiteral("Order");
  EXPECT_EQ(execute(observe).output, QStringLiteral("Page evidence verified."));
  // The page title is still "Order" with a capital, so this failure also shows that the title does
  // not count as page text.
  pageText = QStringLiteral("order placed");
  EXPECT_EQ(failed(observe), QStringLiteral("The expected page text was not found."));

  pageText = QStringLiteral("Order placed");
  AutomationWorkflowStep capture = step(AutomationWorkflowAction::capture);
  EXPECT_EQ(failed(capture), QStringLiteral("Choose a collection for this capture step."));
  varnel::services::AutomationCollection collection;
  collection.id = QStringLiteral("c1");
  collection.name = QStringLiteral("Orders");
  runTask(store_->saveCollection(collection));
  capture.collectionId = QStringLiteral("c1");
  // Starting the step gives it the execution token that is compared with the saved item's id
  // below. Both runs use this same started copy and so share one token.
  capture = capture.started(clock_.now());
  EXPECT_EQ(execute(capture).output, QStringLiteral("Page evidence saved to the collection."));
  // The run was interrupted and the step runs again under its claim: still one item.
  EXPECT_EQ(execute(capture).output, QStringLiteral("Page evidence saved to the collection."));
  const auto items = store_->collection(QStringLiteral("c1"))->items;
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items.first().id, *capture.executionToken);
  EXPECT_EQ(items.first().selectedText, QStringLiteral("Order placed"));

  // The new private tab becomes the active one. Its address and text would satisfy the observe
  // step, so the refusal comes from the tab being private.
  varnel::browser::NewTab hidden;
  hidden.url = QStringLiteral("https://shop.test/order");
  hidden.isPrivate = true;
  runTask(tabs_->createTab(hidden));
  EXPECT_EQ(failed(observe), QStringLiteral("Use a regular tab for saved workflows."));
}

TEST_F(WorkflowStepsTest, ADraftFillsOnlyOnItsOwnSiteAfterTheReviewAndThenPauses) {
  saveDraft(QStringLiteral("mine"), QStringLiteral("https://shop.test/checkout"));
  saveDraft(QStringLiteral("other"), QStringLiteral("https://elsewhere.test/checkout"));
  AutomationWorkflowStep fill = step(AutomationWorkflowAction::fillDraft);
  fill.draftId = QStringLiteral("other");
  EXPECT_EQ(failed(fill), QStringLiteral("The draft is unavailable on this website."));
  EXPECT_TRUE(stepHost_->reviewed.isEmpty());

  // This draft was saved for /checkout while the step is on /order, so it is the site that has to
  // match, not the path.
  fill.draftId = QStringLiteral("mine");
  const AutomationWorkflowStepResult result = execute(fill);
  // Filling a draft verifies nothing yet, so there is no output, and the pause leaves submitting
  // the form to the user.
  EXPECT_EQ(result.output, std::nullopt);
  EXPECT_TRUE(result.pause);
  EXPECT_EQ(stepHost_->reviewed, QStringList{QStringLiteral("Pune")});

  stepHost_->filled.reset();
  EXPECT_EQ(failed(fill), QStringLiteral("The form review was cancelled."));
}

TEST_F(WorkflowStepsTest, ASavedRequestRunsThroughAnAgentOfItsOwn) {
  AutomationWorkflowStep request = step(AutomationWorkflowAction::aiRequest);
  EXPECT_EQ(failed(request), QStringLiteral("This step needs an AI request."));
  request.request = QStringLiteral("Place the order");

  // The click needs the user's approval: the page's prompt answers for the request's own agent.
  stepHost_->decisions = {FakeStepHost::click(), FakeStepHost::finished(true, QStringLiteral("Ordered."))};
  EXPECT_EQ(execute(request).output, QStringLiteral("Browser request completed and verified."));
  EXPECT_EQ(stepHost_->prompts.size(), 1);
  EXPECT_EQ(stepHost_->executed, QStringList{QStringLiteral("click")});
  EXPECT_EQ(stepHost_->allowed, QStringList{QStringLiteral("https://shop.test/order")});
  // One begin and one end, although two requests have been tried: the one without text was turned
  // down before it began.
  EXPECT_EQ(stepHost_->ended, 1);
  EXPECT_FALSE(container_.read(varnel::app::agentProvider)->state().isRunning)
      << "the app's agent is not used";

  // A saved run has nobody to answer a question, so the step fails with advice to run the request
  // directly. It must still be closed, which brings the count to two.
  varnel::agent::AgentDecision question;
  question.userInput = varnel::AgentUserInputRequest{varnel::AgentUserInputKind::clarification,
                                                     QStringLiteral("Which size?"), std::nullopt};
  stepHost_->decisions = {question};
  EXPECT_EQ(failed(request),
            QStringLiteral("This saved workflow needs your input. Run its browser request "
                           "directly in Assistant to continue with sign-in or clarification."));
  EXPECT_EQ(stepHost_->ended, 2);

  stepHost_->decisions = {FakeStepHost::finished(false, QStringLiteral("The shop refused the order."))};
  EXPECT_EQ(failed(request), QStringLiteral("The shop refused the order."));

  varnel::agent::AgentDecision cart = FakeStepHost::click();
  cart.action->type = AgentActionType::addToCart;
  stepHost_->decisions = {cart};
  // The approved click from the first request is still listed, so the list is emptied before
  // checking that the cart action was not executed.
  stepHost_->executed.clear();
  failed(request);
  EXPECT_TRUE(stepHost_->executed.isEmpty()) << "a cart request never runs from a saved workflow";
}

// The checkout workflow: open the page, fill the saved draft, check the confirmation. The first run
// stops after the fill so that the user submits the form; the next one finishes.
TEST_F(WorkflowStepsTest, AThreeStepWorkflowPausesAfterItsDraftFillAndCompletesOnTheNextRun) {
  saveDraft(QStringLiteral("shipping"), QStringLiteral("https://shop.test/checkout"));
  varnel::services::AutomationWorkflow checkout;
  checkout.id = QStringLiteral("w1");
  checkout.name = QStringLiteral("Checkout");
  // All three steps share one address, so the observe step can run on the page where the draft was
  // filled.
  checkout.steps = {step(AutomationWorkflowAction::navigate, QStringLiteral("https://shop.test/checkout")),
                    step(AutomationWorkflowAction::fillDraft, QStringLiteral("https://shop.test/checkout")),
                    step(AutomationWorkflowAction::observe, QStringLiteral("https://shop.test/checkout"))};
  checkout.steps[1].draftId = QStringLiteral("shipping");
  checkout.steps[2].expectedText = QStringLiteral("Order placed");
  runTask(store_->saveWorkflow(checkout));

  varnel::services::BrowserAutomationRunnerOptions options;
  options.timers = &timers_;
  options.timeout = std::chrono::seconds(660);
  runner_ = std::make_shared<varnel::services::BrowserAutomationRunner>(store_, options);
  varnel::browser::AgentAutomationServices services;
  services.workflows = runner_;
  // The same fake host that the fixture owns, so its records cover the steps that the tool runs.
  services.steps = stepHost_;
  tools_->setAutomation(std::move(services));
  const varnel::AgentArguments name{{QStringLiteral("name"), QStringLiteral("Checkout")}};

  EXPECT_EQ(run(AgentActionType::runWorkflow, name),
            QStringLiteral("Workflow Checkout: paused, 2/3 steps verified."));
  EXPECT_EQ(stepHost_->reviewed, QStringList{QStringLiteral("Pune")});
  // A paused run does not count: the number rises to 1 after the second run has completed the
  // workflow.
  EXPECT_EQ(store_->workflow(QStringLiteral("w1"))->runCount, 0);

  // The 3/3 includes the two steps verified in the first run. This run resumes at the observe
  // step, which finds "Order placed" in the fixture's default page text.
  EXPECT_EQ(run(AgentActionType::runWorkflow, name),
            QStringLiteral("Workflow Checkout: complete, 3/3 steps verified."));
  EXPECT_EQ(stepHost_->reviewed.size(), 1) << "the filled draft is not filled again";
  const auto done = store_->workflow(QStringLiteral("w1"));
  EXPECT_EQ(done->runCount, 1);
  EXPECT_EQ(done->steps[2].output, QStringLiteral("Page evidence verified."));
}

}  // namespace
}  // namespace test
