/*
 * Drives the agent's automation actions (reminders, scheduled research, watches, workflows and tab
 * hand-offs) from the action's arguments to the text the agent gets back and the record left
 * behind. The fixture puts two real runners on one store and replaces only the outer edges: name
 * lookup, page reads, workflow steps and the tab host. A test sends an action through `run` or
 * `failure`, then inspects the store and the lists the fakes fill. Confirmations are compared word
 * for word, so a changed phrase in the tools fails here. The runners have to be in place before
 * the first action and disposed before the base fixture goes down.
 */
#include "varnel/browser/agent_tools/automation_tools.h"
#include "agent_tools_fixture.h"
#include "varnel/browser/document_property_script.h"
#include "varnel/browser/handoff_tabs.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/public_address.h"
#include "varnel/services/watch_request.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTimeZone>

namespace test {
namespace {

using varnel::AgentActionType;
using varnel::BrowserTab;
using varnel::services::AutomationRef;
using varnel::services::AutomationStatus;
using varnel::services::AutomationWatch;
using varnel::services::AutomationWorkflow;
using varnel::services::AutomationWorkflowStep;
using varnel::services::AutomationWorkflowStepResult;
using varnel::services::PageObservation;

// The page's tabs for hand-offs: the tabs the test sets, and every opened tab recorded.
class FakeHandoffHost : public varnel::browser::HandoffHost {
 public:
  bool mounted() const override { return true; }
  QList<BrowserTab> tabs() const override { return tabs_; }
  bool hasLiveView(const QString&) const override { return true; }
  // Only two scripts get an answer. The page-ready check is matched by its beginning, so whatever
  // test follows `readyState` in the script counts as passed. The scroll query must match exactly
  // and gives 240, and any other script gives nothing.
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString, QString script) override {
    if (script.startsWith(varnel::browser::documentPropertyScript(QStringLiteral("readyState")))) {
      co_return QStringLiteral("true");
    }
    co_return script == u"window.scrollY" ? std::optional<QString>(QStringLiteral("240")) : std::nullopt;
  }
  // The new tab joins `tabs_` as well as `opened`, so a later `tabs()` call sees it. The id is
  // made after the append, which makes the first one "opened-1".
  QCoro::Task<QString> createTab(QString url, QString title) override {
    opened.append(url);
    BrowserTab tab;
    tab.tabId = QStringLiteral("opened-%1").arg(opened.size());
    tab.url = url;
    tab.title = title;
    tabs_.append(tab);
    co_return tab.tabId;
  }
  void followWithAgent(const QString&) override {}

  // Public so that a test can set the open tabs directly before it saves a hand-off.
  QList<BrowserTab> tabs_;
  QStringList opened;
};

// The automation tools over the real store in memory and real runners whose page reads and workflow
// steps the test answers.
class AutomationToolsTest : public AgentToolsTest {
 protected:
  // The resolver is replaced before the store is read from the container and before the tools get
  // their runners, so lookups during a test meet the fake one.
  void SetUp() override {
    AgentToolsTest::SetUp();
    // Only shop.test has an address, a public one; the system resolver is never asked.
    container_.overrideWith(varnel::services::hostResolverProvider, [](foundation::Ref&) {
      return varnel::services::HostResolver([](QString host) -> QCoro::Task<QList<QHostAddress>> {
        const QHostAddress literal(host);
        if (!literal.isNull()) co_return QList<QHostAddress>{literal};
        if (host == u"shop.test")
          co_return QList<QHostAddress>{QHostAddress(QStringLiteral("93.184.216.34"))};
        co_return QList<QHostAddress>{};
      });
    });
    // This one store is shared by both runners and the tests, so what an action saves can be read
    // back here without going through the tools.
    store_ = container_.read(varnel::services::browserAutomationStoreProvider);
    varnel::services::BrowserAutomationRunnerOptions background;
    background.timers = &timers_;
    // Stands in for loading the page. A coroutine lambda reaches its captures through the closure
    // object, so the closure has to stay alive while a read is suspended; the runner's options
    // hold it.
    background.observe = [this](AutomationRef<AutomationWatch> watch) -> QCoro::Task<PageObservation> {
      // Recorded before the possible throw, so `observed` counts attempted reads, failed ones
      // included.
      observed.append(watch->name);
      if (watch->name == failingPage)
        throw foundation::StateError(QStringLiteral("The page could not be read."));
      PageObservation page;
      page.text = QStringLiteral("Phone in stock");
      page.price = 450;
      page.availability = true;
      co_return page;
    };
    // This runner gets timers but no `observe` callback: workflow steps are answered by
    // `executeStep` below, not by page reads.
    varnel::services::BrowserAutomationRunnerOptions workflows;
    workflows.timers = &timers_;
    varnel::browser::AgentAutomationServices services;
    services.background = std::make_shared<varnel::services::BrowserAutomationRunner>(store_, background);
    services.workflows = std::make_shared<varnel::services::BrowserAutomationRunner>(store_, workflows);
    services.handoffs = handoffs_;
    // The step's label selects the outcome: "nested" starts another workflow, "broken" throws, and
    // any other label succeeds.
    services.executeStep = [this](AutomationWorkflowStep step) -> QCoro::Task<AutomationWorkflowStepResult> {
      steps.append(step.label);
      if (step.label == u"nested") {
        const varnel::AgentAction inner =
            action(AgentActionType::runWorkflow, {{QStringLiteral("name"), QStringLiteral("Order")}});
        // This goes back into the same tools object while the outer workflow is still running. If
        // the inner call is refused, its exception leaves the `co_await` and becomes the failure
        // of this step, which is how the refusal reaches the test.
        QCoro::Task<QString> nested = tools_->executeBrowserTool(inner, tab(QStringLiteral("t1")));
        const QString output = co_await std::move(nested);
        co_return AutomationWorkflowStepResult{output, false};
      }
      if (step.label == u"broken")
        throw foundation::StateError(QStringLiteral("The expected page text was not found."));
      co_return AutomationWorkflowStepResult{QStringLiteral("Navigation verified."), false};
    };
    // Copied before the move on the next line, because `TearDown` still needs the runner pointers
    // and a moved-from `services` can't be relied on to hold them.
    runners_ = services;
    tools_->setAutomation(std::move(services));
  }
  // Both runners hold a raw pointer to `timers_`, so they are disposed before the base fixture
  // starts to take itself apart.
  void TearDown() override {
    runners_.background->dispose();
    runners_.workflows->dispose();
    AgentToolsTest::TearDown();
  }

  // Counts from the test clock, not the machine's, so "future" means the same on every run. The
  // text is in UTC; turning it into local time is left to the tool.
  QString futureWhen(std::chrono::minutes ahead) const { return (clock_.now() + ahead).toUtc().toIso8601(); }

  // Saves a workflow with one step per label. The steps' address is never opened, since
  // `executeStep` looks at the label alone. The returned value is a copy from before any run, so
  // its id is good for a lookup but its counters don't follow the store.
  AutomationWorkflow workflow(const QString& name, const QStringList& labels) {
    AutomationWorkflow made;
    made.id = varnel::services::newAutomationId();
    made.name = name;
    for (const QString& label : labels) {
      AutomationWorkflowStep step;
      step.id = varnel::services::newAutomationId();
      step.label = label;
      step.action = varnel::services::AutomationWorkflowAction::navigate;
      step.url = QStringLiteral("https://shop.test/order");
      made.steps.append(step);
    }
    runTask(store_->saveWorkflow(made));
    return made;
  }

  // Writes to the store directly instead of through `createWatch`, so no first check runs and
  // `observed` stays empty. The name is also the path, which gives differently named watches
  // different addresses.
  void saveWatch(const QString& name, bool enabled = true) {
    AutomationWatch watch = varnel::services::watchFromRequest(QStringLiteral("back in stock"), name,
                                                               QStringLiteral("https://shop.test/") + name);
    watch.enabled = enabled;
    runTask(store_->saveWatch(watch));
  }

  std::shared_ptr<varnel::services::BrowserAutomationStore> store_;
  std::shared_ptr<FakeHandoffHost> handoffs_ = std::make_shared<FakeHandoffHost>();
  varnel::browser::AgentAutomationServices runners_;
  // Name of the watch whose page read throws; set it before the action that should meet the
  // failure.
  QString failingPage;
  // Watch names in the order their pages were read. Tests clear it between actions to count one
  // batch at a time.
  QStringList observed;
  QStringList steps;
};

// Each action is first sent with a time one minute gone and must leave nothing stored or
// scheduled, then with a time 90 minutes ahead. Neither gets a `url` argument, so the stored
// address can only come from the task tab.
TEST_F(AutomationToolsTest, RemindersAndResearchNeedAFutureTimeAndTakeTheTaskTabsWebAddress) {
  const QString past = (clock_.now() - std::chrono::minutes(1)).toUtc().toIso8601();
  EXPECT_EQ(failure(AgentActionType::createReminder,
                    {{QStringLiteral("when"), past}, {QStringLiteral("title"), QStringLiteral("Call")}}),
            QStringLiteral("Choose a future reminder time."));
  EXPECT_TRUE(store_->reminders().isEmpty());

  const QString when = futureWhen(std::chrono::minutes(90));
  // The confirmation writes the due time for people: in the user's zone and locale, without seconds.
  clock_.setTimeZone(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
  // A default-constructed `QLocale` is a copy of the current default, taken here before the next
  // line replaces it.
  const QLocale userLocale;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // The default locale belongs to the whole process. A guard puts it back even when an `ASSERT_`
  // below returns early, so later tests don't inherit US English.
  const auto restoreLocale = qScopeGuard([&] { QLocale::setDefault(userLocale); });
  // Berlin is one hour ahead of UTC in November, so 12:43 AM on the 15th is 23:43 UTC on the 14th,
  // 90 minutes after a clock standing at 22:13 UTC. The date changes with the zone, so output left
  // in UTC would show the wrong day as well as the wrong hour.
  const QString local = QStringLiteral("Wed, Nov 15 at 12:43 AM");
  EXPECT_EQ(run(AgentActionType::createReminder,
                {{QStringLiteral("when"), when}, {QStringLiteral("title"), QStringLiteral("Call")}}),
            QStringLiteral("Reminder saved for ") + local +
                QStringLiteral(". Reminders run while Varnel is open and active."));
  ASSERT_EQ(store_->reminders().size(), 1);
  EXPECT_EQ(store_->reminders().first()->url, QStringLiteral("https://shop.test/phone"));
  EXPECT_TRUE(store_->reminders().first()->enabled);

  EXPECT_EQ(
      failure(AgentActionType::scheduleResearch, {{QStringLiteral("when"), past},
                                                  {QStringLiteral("title"), QStringLiteral("Phones")},
                                                  {QStringLiteral("request"), QStringLiteral("Compare")}}),
      QStringLiteral("Choose a future research time."));
  EXPECT_EQ(
      run(AgentActionType::scheduleResearch,
          {{QStringLiteral("when"), when},
           {QStringLiteral("title"), QStringLiteral("Phones")},
           {QStringLiteral("request"), QStringLiteral("Compare the phones")}},
          tab(QStringLiteral("t1"), QStringLiteral("varnel://home"))),
      QStringLiteral("Research scheduled for ") + local +
          QStringLiteral(": Phones. Varnel must be open and active. The result will be saved in Scheduled "
                         "research."));
  ASSERT_EQ(store_->researchTasks().size(), 1);
  EXPECT_EQ(store_->researchTasks().first()->url, std::nullopt) << "the home page is no start page";
  EXPECT_EQ(store_->researchTasks().first()->status, AutomationStatus::scheduled);
}

// Research runs unattended: a start page on this machine, or one without a known address, is refused when
// the agent saves the task, whether the planner named it or it is the page the task tab shows.
TEST_F(AutomationToolsTest, AResearchStartPageThatIsNotPublicIsRefusedWhenTheTaskIsSaved) {
  // Without a `url` the argument is left out altogether, not sent empty, which makes the tool fall
  // back to the page in the task tab.
  const auto research = [this](std::optional<QString> url) {
    varnel::AgentArguments arguments{{QStringLiteral("when"), futureWhen(std::chrono::minutes(30))},
                                     {QStringLiteral("title"), QStringLiteral("Prices")},
                                     {QStringLiteral("request"), QStringLiteral("Compare prices")}};
    if (url) arguments.insert(QStringLiteral("url"), *url);
    return arguments;
  };
  const QString local = QStringLiteral("Research needs a valid public webpage.");
  const QString noAddress = varnel::services::kNoAddressFound;
  // The two localhost names are absent from the fake resolver, whose empty list would give the
  // no-address message. They are expected to give the other one, so they must be refused by name.
  // The IP literals are refused for their range, and only unknown.test fails for want of an
  // address.
  const std::pair<const char*, QString> refused[] = {
      {"http://foo.localhost:8080/", local}, {"http://localhost.:8080/", local},
      {"http://127.0.0.1:9/", local},        {"http://[::1]/", local},
      {"http://192.168.1.1/", local},        {"https://unknown.test/deals", noAddress}};
  // Each address is tried as the planner's argument and then as the tab's page, twelve refusals in
  // all, and both routes must give the same reason.
  for (const auto& [start, why] : refused) {
    EXPECT_EQ(failure(AgentActionType::scheduleResearch, research(QString::fromLatin1(start))), why) << start;
    EXPECT_EQ(failure(AgentActionType::scheduleResearch, research(std::nullopt),
                      tab(QStringLiteral("t1"), QString::fromLatin1(start))),
              why)
        << "the task tab on " << start;
  }
  EXPECT_TRUE(store_->researchTasks().isEmpty());

  // The counterpart to the refusals: shop.test resolves to a public address, so the same arguments
  // are accepted and the address is stored unchanged.
  run(AgentActionType::scheduleResearch, research(QStringLiteral("https://shop.test/deals")));
  ASSERT_EQ(store_->researchTasks().size(), 1);
  EXPECT_EQ(store_->researchTasks().first()->url, QStringLiteral("https://shop.test/deals"));
}

// The confirmation names the page and what is watched, and what the first check found, but never pastes
// the page's text: the observation here reads "Phone in stock", at 450.
TEST_F(AutomationToolsTest, ANewWatchIsCheckedAtOnceAndItsConfirmationSaysWhatIsWatchedWhere) {
  struct Case {
    const char* title;
    const char* condition;
    const char* confirmation;
  };
  // All four watches read the same observation. 450 is under the 499 limit, and availability is
  // true, so Phone is in stock. "Sale ends" does not occur in "Phone in stock", so Sale reports
  // missing text although the availability flag is true: with `expectedText` the text decides. A
  // page-change watch has nothing to compare on its first read and just says it is done.
  const Case cases[] = {
      {"Phone", "back in stock",
       "Scheduled check saved for Phone (shop.test): the item coming back in stock. First check: in stock."},
      {"Prices", "when it changes",
       "Scheduled check saved for Prices (shop.test): changes to the page. First check done."},
      {"Laptop", R"({"kind":"price","targetPrice":499,"currency":"USD"})",
       "Scheduled check saved for Laptop (shop.test): a price of USD 499.00 or less. First check: USD "
       "450.00."},
      {"Sale", R"({"kind":"availability","expectedText":"Sale ends"})",
       "Scheduled check saved for Sale (shop.test): the text \u201CSale ends\u201D. First check: the text is "
       "not on the page."},
  };
  for (const Case& c : cases) {
    const QString title = QString::fromUtf8(c.title);
    EXPECT_EQ(
        run(AgentActionType::createWatch,
            {{QStringLiteral("title"), title},
             {QStringLiteral("url"), QStringLiteral("https://www.shop.test/") + title},
             {QStringLiteral("condition"), QString::fromUtf8(c.condition)}}),
        QString::fromUtf8(c.confirmation) + QStringLiteral(" Checks run while Varnel is open and active."));
  }
  ASSERT_EQ(store_->watches().size(), 4);
  // The plain words "back in stock" were parsed to a restock watch; conditions may come as such
  // phrases or as JSON.
  EXPECT_EQ(store_->watches().first()->kind, varnel::services::AutomationWatchKind::restock);

  // A failed first read must not lose the watch. The action still succeeds, through `run` and not
  // `failure`, and the reason is put into the confirmation.
  failingPage = QStringLiteral("Tablet");
  const QString reply =
      run(AgentActionType::createWatch, {{QStringLiteral("title"), QStringLiteral("Tablet")},
                                         {QStringLiteral("url"), QStringLiteral("https://shop.test/tablet")},
                                         {QStringLiteral("condition"), QStringLiteral("under 300")}});
  EXPECT_EQ(reply,
            QStringLiteral("Scheduled check saved for Tablet (shop.test): a price of 300.00 or less. First "
                           "check failed. The page could not be read. Checks run while Varnel is open and "
                           "active."));

  EXPECT_EQ(
      failure(AgentActionType::createWatch, {{QStringLiteral("title"), QStringLiteral("Odd")},
                                             {QStringLiteral("url"), QStringLiteral("https://shop.test/odd")},
                                             {QStringLiteral("condition"), QStringLiteral("whenever")}}),
      QStringLiteral("Specify a price, restock, page change, or an availability rule with expectedText."));
  // Four from the table plus Tablet. "whenever" matches no rule and is refused before anything is
  // stored.
  EXPECT_EQ(store_->watches().size(), 5);
}

// A task run again (Retry) asks for the watch it saved before: that watch is checked again, not stored a
// second time; one that differs in any setting is a watch of its own.
TEST_F(AutomationToolsTest, AWatchAskedForAgainIsCheckedAgainInsteadOfStoredTwice) {
  // The read fails on both requests, so both replies carry the same failure text and can be
  // compared whole.
  failingPage = QStringLiteral("Tablet");
  const varnel::AgentArguments tablet{{QStringLiteral("title"), QStringLiteral("Tablet")},
                                      {QStringLiteral("url"), QStringLiteral("https://shop.test/tablet")},
                                      {QStringLiteral("condition"), QStringLiteral("under 300")}};
  const QString first = run(AgentActionType::createWatch, tablet);
  EXPECT_EQ(run(AgentActionType::createWatch, tablet), first);
  ASSERT_EQ(store_->watches().size(), 1);

  // Title and address stay the same and only the limit moves from 300 to 250, which is enough to
  // make it a second watch.
  varnel::AgentArguments lower = tablet;
  lower[QStringLiteral("condition")] = QStringLiteral("under 250");
  run(AgentActionType::createWatch, lower);
  EXPECT_EQ(store_->watches().size(), 2);
}

// Thirteen watches are stored, twelve of them enabled, against a limit of ten checks per call: w0
// to w9 are read, while w10, w11 and the paused one are not.
TEST_F(AutomationToolsTest, CheckWatchesChecksTheFirstTenEnabledAndCountsFailuresAfterStoringAll) {
  for (int i = 0; i < 12; ++i) saveWatch(QStringLiteral("w%1").arg(i));
  saveWatch(QStringLiteral("paused"), false);
  const QString listed = run(AgentActionType::checkWatches);
  EXPECT_EQ(observed.size(), 10);
  EXPECT_FALSE(observed.contains(QStringLiteral("w10")));
  // The summary lists all thirteen watches, not just the ten checked.
  const foundation::Json summary = foundation::parseJson(listed);
  ASSERT_EQ(summary["watches"].size(), 13u);
  // The watches shown as "Available" must be exactly those whose pages were read. Both lists are
  // sorted, so the comparison doesn't depend on the order of checks or of the summary.
  QStringList checked;
  for (const foundation::Json& watch : summary["watches"]) {
    if (watch["value"] == "Available") checked.append(foundation::toQString(watch["name"]));
  }
  checked.sort();
  QStringList expected = observed;
  expected.sort();
  EXPECT_EQ(checked, expected) << listed.toStdString();

  observed.clear();
  failingPage = QStringLiteral("w3");
  clock_.advance(std::chrono::hours(2));
  // Scheduled research offers a failed watch's error and its removal, not a retry: the text says what it
  // offers and when the watch is checked again.
  EXPECT_EQ(
      failure(AgentActionType::checkWatches),
      QStringLiteral("1 page check failed. Scheduled research shows what went wrong; the watch is checked "
                     "again at its next time."));
  // Still ten reads with w3 failing: one failure doesn't end the batch, and the action reports the
  // error only after the others are done.
  EXPECT_EQ(observed.size(), 10);
  for (const AutomationRef<AutomationWatch>& watch : store_->watches()) {
    if (watch->name == u"w3") {
      EXPECT_EQ(watch->lastError, QStringLiteral("The page could not be read."));
    }
  }

  // With the task stopped the action must give up before its first read, which the freshly cleared
  // `observed` makes visible.
  host_.stopped = true;
  observed.clear();
  EXPECT_EQ(failure(AgentActionType::checkWatches), QStringLiteral("Task stopped."));
  EXPECT_TRUE(observed.isEmpty());
}

// A watch whose address was damaged in the stored file is never checked, so it has no next time to be
// promised: Scheduled research offers only its removal.
TEST_F(AutomationToolsTest, CheckWatchesTellsAFailedReadFromAWatchThatCannotBeChecked) {
  AutomationWatch damaged = varnel::services::watchFromRequest(
      QStringLiteral("back in stock"), QStringLiteral("Old phone"), QStringLiteral("https://shop.test/old"));
  // The watch is built valid and damaged in its JSON form, because the aim is bad stored data and
  // not a bad request. The new value has no scheme and contains spaces.
  foundation::Json damagedJson = damaged.toJson();
  damagedJson["url"] = "shop.test/phone in stock";
  const AutomationWatch failing = varnel::services::watchFromRequest(
      QStringLiteral("back in stock"), QStringLiteral("Tablet"), QStringLiteral("https://shop.test/tablet"));
  const foundation::Json document{{"version", 1},
                                  {"watches", foundation::Json::array({damagedJson, failing.toJson()})}};
  // Written straight into the preferences, before this test makes any call on the store. The value
  // is a JSON string that holds the dumped document, not the document as a nested object.
  app_.prefs.setRaw(QString::fromLatin1(varnel::services::BrowserAutomationStore::kPublicKey),
                    foundation::Json(foundation::dumpJson(document).toStdString()));
  failingPage = QStringLiteral("Tablet");
  // The two problems are counted apart: Tablet was read and failed, so it has a next time, while
  // the damaged watch gets its own sentence and isn't added to the failed checks.
  EXPECT_EQ(
      failure(AgentActionType::checkWatches),
      QStringLiteral("1 page check failed. Scheduled research shows what went wrong; the watch is checked "
                     "again at its next time. 1 watch has no valid page address, so it cannot be "
                     "checked; remove it in Scheduled research."));
  EXPECT_EQ(observed, QStringList{QStringLiteral("Tablet")});
}

// The name is matched without regard to case or surrounding spaces, so "  order " finds Order.
TEST_F(AutomationToolsTest, RunWorkflowFindsTheNameLooselyAndRefusesAWorkflowInsideAWorkflow) {
  const AutomationWorkflow order = workflow(QStringLiteral("Order"), {QStringLiteral("open")});
  EXPECT_EQ(run(AgentActionType::runWorkflow, {{QStringLiteral("name"), QStringLiteral("  order ")}}),
            QStringLiteral("Workflow Order: complete, 1/1 steps verified."));
  // Read from the store by id, since `order` is the copy made before the run.
  EXPECT_EQ(store_->workflow(order.id)->runCount, 1);
  EXPECT_EQ(failure(AgentActionType::runWorkflow, {{QStringLiteral("name"), QStringLiteral("Unknown")}}),
            QStringLiteral("This workflow is unavailable."));

  // The nested step asks for Order, which exists and has just run, so the refusal can only come
  // from the nesting and not from an unknown name.
  workflow(QStringLiteral("Outer"), {QStringLiteral("nested")});
  EXPECT_EQ(failure(AgentActionType::runWorkflow, {{QStringLiteral("name"), QStringLiteral("Outer")}}),
            QStringLiteral("A workflow cannot run another workflow."));

  // The first step passes and the second throws; the step's own message reaches the agent in place
  // of a partial count.
  workflow(QStringLiteral("Broken"), {QStringLiteral("open"), QStringLiteral("broken")});
  EXPECT_EQ(failure(AgentActionType::runWorkflow, {{QStringLiteral("name"), QStringLiteral("Broken")}}),
            QStringLiteral("The expected page text was not found."));
  // The failed run left the counter at 0: the next run is not taken for a nested one.
  EXPECT_EQ(run(AgentActionType::runWorkflow, {{QStringLiteral("name"), QStringLiteral("Order")}}),
            QStringLiteral("Workflow Order: complete, 1/1 steps verified."));
}

TEST_F(AutomationToolsTest, HandoffsSaveTheRegularWebTabsAndReopenOnlyByTheirExactName) {
  // Neither tab may be saved: one is an internal page, the other is marked by the third argument
  // of `tab`. That leaves none, below the minimum of one.
  handoffs_->tabs_ = {tab(QStringLiteral("home"), QStringLiteral("varnel://home")),
                      tab(QStringLiteral("secret"), QStringLiteral("https://bank.test/"), true)};
  EXPECT_EQ(failure(AgentActionType::saveHandoff, {{QStringLiteral("name"), QStringLiteral("Trip")}}),
            QStringLiteral("Save between 1 and 100 public tabs."));

  // Now four tabs are open but two qualify, and the confirmation counts the saved ones.
  handoffs_->tabs_.append(tab(QStringLiteral("a"), QStringLiteral("https://trip.test/a")));
  handoffs_->tabs_.append(tab(QStringLiteral("b"), QStringLiteral("https://trip.test/b")));
  EXPECT_EQ(
      run(AgentActionType::saveHandoff, {{QStringLiteral("name"), QStringLiteral("Trip")}}),
      QStringLiteral("Saved 2 tabs and reading positions locally. Export the handoff from Automations to "
                     "transfer it to another device."));
  ASSERT_EQ(store_->handoffs().size(), 1);
  // 240 is the fake's answer to `window.scrollY`, so the position was asked of the tab and not
  // filled in by default.
  EXPECT_EQ(store_->handoffs().first()->tabs.first().scrollY, 240);

  // Unlike a workflow's name, a hand-off's name is case-sensitive: "trip" doesn't find "Trip".
  EXPECT_EQ(failure(AgentActionType::openHandoff, {{QStringLiteral("name"), QStringLiteral("trip")}}),
            QStringLiteral("This handoff is unavailable."));
  EXPECT_EQ(run(AgentActionType::openHandoff, {{QStringLiteral("name"), QStringLiteral("Trip")}}),
            QStringLiteral("Restored 2 handoff tabs."));
  // The tabs are reopened in the order they were saved.
  EXPECT_EQ(handoffs_->opened, QStringList({"https://trip.test/a", "https://trip.test/b"}));
}

}  // namespace
}  // namespace test
