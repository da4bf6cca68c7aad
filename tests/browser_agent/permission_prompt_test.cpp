/*
 * Checks the question the agent puts to the user before it fills a field or schedules research.
 * The scripted planner proposes a fill, prompt() runs the task until permissions_ holds the
 * request, and a test then answers it or changes something beneath it: the tab, the page, the
 * task, the action or the observation. The answer comes back through the agent's activity log,
 * which tells approval from refusal, while permissions_->state() tells whether the question still
 * shows. The last test turns the order round and listens from before the start, to prove that a
 * refused page never leads to a question.
 */
#include "agent_runtime_fixture.h"
#include "varnel/services/public_address.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using test::FakeAgentPage;
using test::tab;
using varnel::browser::PermissionRequestPtr;

// The one element on the page is p1, the id that kFill names below. Its label is expected back as
// the "City" fact in the question, so the two constants have to change together.
const char* kPromptObservation = R"({"title":"Start","text":"Welcome.","videoPlaying":false,
  "elements":[{"id":"p1","role":"input","label":"City","type":"text"}]})";
const char* kFill = R"({"action":"fillForm","description":"Enter city","elementId":"p1","value":"Pune"})";

// Members are public because the table rows below work on a separate test::Fresh object through a
// reference, not on the running test itself.
class PermissionPromptTest : public test::AgentRuntimeFixture {
 public:
  PermissionPromptTest() {
    page_.observation = foundation::parseJson(QString::fromUtf8(kPromptObservation));
    // Tab b goes in behind the fixture's tab a, at index 1. The rows that switch tabs or move the
    // assistant rely on it being there.
    page_.tabs_.tabs.append(tab(u"b"_s, u"https://site.test/b"_s));
    // The planner's answer is a fill of p1, which has to wait for the user; a test that needs
    // another plan replaces it before it calls start().
    cloud_.setChatEvents(test::plannerReply(QString::fromUtf8(kFill)));
  }

  // Runs the task until its fill waits for the user and the sheet shows the question.
  PermissionRequestPtr prompt() {
    start(u"fill in Pune as the city"_s);
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value. If
    // the question never shows, the caller receives null and its own ASSERT_TRUE ends the test.
    EXPECT_TRUE(runUntil([this] { return permissions_->state() != nullptr; }));
    return permissions_->state();
  }
  // Reads the log because a closed question alone says nothing about the answer:
  // permissions_->state() is null after a yes, a no and a plain cancel alike.
  bool denied() const { return agent_->state().activityLog.contains(u"Action denied"_s); }
  // Puts the agent's state through `edit` as if the agent had changed it while the question shows.
  void editState(const std::function<void(varnel::AgentState&)>& edit) {
    // Edits a copy and sets it back whole. Rows that use this make no further call, so setting the
    // state is by itself expected to have the open question checked again.
    varnel::AgentState state = agent_->state();
    edit(state);
    agent_->set(state);
  }
  void editPendingAction(const std::function<void(varnel::AgentAction&)>& edit) {
    editState([&edit](varnel::AgentState& state) {
      // Needs a current task, which prompt() provides. With no action pending, no id matches and
      // the state is set back as it was.
      for (varnel::AgentAction& action : state.currentTask->actions) {
        if (action.id == state.pendingPermissionActionId) edit(action);
      }
    });
  }
};

TEST_F(PermissionPromptTest, TheQuestionNamesTheActionAndAllowOnceRunsIt) {
  const PermissionRequestPtr request = prompt();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->action().description, u"Enter city"_s);
  EXPECT_EQ(request->pageUrl(), u"https://site.test/start"_s);
  EXPECT_EQ(request->tabId(), u"a"_s);
  EXPECT_FALSE(request->isPrivate());
  QStringList facts;
  for (const varnel::browser::PermissionFact& fact : request->facts())
    facts.append(fact.label + u'=' + fact.text);
  EXPECT_EQ(facts,
            (QStringList{u"Action=Type into a field on this page"_s, u"Field=City"_s, u"Value=Pune"_s}))
      << "from the observed field and the action's value";
  EXPECT_TRUE(request->policyText().startsWith(u"Review the details before filling"_s));
  EXPECT_EQ(page_.aiOpened, 2) << "once for the task, once for the question";
  // The answer reaches the agent after resolve() returns, so the log line is waited for before the
  // closed question is checked.
  permissions_->resolve(request, true);
  ASSERT_TRUE(runUntil([this] { return agent_->state().activityLog.contains(u"Action approved once"_s); }));
  EXPECT_EQ(permissions_->state(), nullptr);
}

struct ChangeRow {
  const char* name;
  // Runs while the question shows. Where changing a field tells nobody, as with mounted_, the row
  // also calls tabsChanged() or cancelIfInvalid().
  std::function<void(PermissionPromptTest&)> change;
  // Whether the agent is told no; a page that is gone tells the agent nothing.
  bool denies;
};

TEST_F(PermissionPromptTest, AQuestionThatNoLongerAppliesIsAnsweredNo) {
  const ChangeRow rows[] = {
      {"tab switched",
       [](PermissionPromptTest& t) {
         t.page_.tabs_.activeTabId = u"b"_s;
         t.runtime_->tabsChanged(t.page_.tabs_);
       },
       true},
      {"page moved on",
       [](PermissionPromptTest& t) {
         t.page_.setUrl(u"a"_s, u"https://site.test/elsewhere"_s);
         t.runtime_->tabsChanged(t.page_.tabs_);
       },
       true},
      {"task paused", [](PermissionPromptTest& t) { t.agent_->pauseTask(); }, true},
      {"task stopped", [](PermissionPromptTest& t) { t.agent_->stopTask(); }, false},
      {"page gone",
       [](PermissionPromptTest& t) {
         t.page_.mounted_ = false;
         t.permissions_->cancelIfInvalid();
       },
       false},
      {"panel closed", [](PermissionPromptTest& t) { t.permissions_->cancel(); }, true},
      {"action reworded",
       [](PermissionPromptTest& t) {
         t.editPendingAction([](varnel::AgentAction& action) { action.description = u"Enter town"_s; });
       },
       true},
      {"action given another value",
       [](PermissionPromptTest& t) {
         t.editPendingAction([](varnel::AgentAction& action) { action.arguments[u"value"_s] = u"Goa"_s; });
       },
       true},
      {"action of another kind",
       [](PermissionPromptTest& t) {
         t.editPendingAction(
             [](varnel::AgentAction& action) { action.type = varnel::AgentActionType::click; });
       },
       true},
      {"action gone",
       [](PermissionPromptTest& t) {
         t.editState([](varnel::AgentState& state) { state.currentTask->actions.clear(); });
       },
       true},
      {"another action waits",
       [](PermissionPromptTest& t) {
         // The pending id no longer names the action in question, so a refusal of that action is
         // not expected in the log, though the question still closes.
         t.editState([](varnel::AgentState& state) { state.pendingPermissionActionId = u"other"_s; });
       },
       false},
      {"another task",
       [](PermissionPromptTest& t) {
         t.editState([](varnel::AgentState& state) { state.currentTask->id = u"another-task"_s; });
       },
       true},
      {"agent disposed",
       [](PermissionPromptTest& t) {
         t.agent_->dispose();
         t.permissions_->cancelIfInvalid();
       },
       true},
      {"assistant moved to another tab",
       [](PermissionPromptTest& t) {
         // Request text and task id stay the same and the tab alone differs, so the assistant's
         // move to tab b is what has to void the question.
         t.chat_.beginTranscript(t.page_.tabs_.tabs.at(1), u"fill in Pune as the city"_s,
                                 t.agent_->state().currentTask->id, false);
         t.permissions_->cancelIfInvalid();
       },
       true},
      {"page observed again",
       [](PermissionPromptTest& t) {
         // The address is still the one the question was asked for; the new nonce alone has to
         // make it stale.
         t.runtime_->setObservation(u"renewed-nonce"_s, u"https://site.test/start"_s);
         t.permissions_->cancelIfInvalid();
       },
       true},
  };
  for (const ChangeRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts from a fresh fixture, because a closed question, a stopped task or a
    // disposed agent would carry over into the next.
    test::Fresh<PermissionPromptTest> t;
    const PermissionRequestPtr request = t.prompt();
    ASSERT_TRUE(request);
    row.change(t);
    EXPECT_EQ(t.permissions_->state(), nullptr);
    EXPECT_TRUE(request->isAnswered());
    // The condition is never true, so this just runs for 200 ms. It gives a late denial or
    // approval time to reach the log before the checks read it.
    t.runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(t.denied(), row.denies) << t.log().toStdString();
    EXPECT_FALSE(t.agent_->state().activityLog.contains(u"Action approved once"_s));
  }
}

TEST_F(PermissionPromptTest, AllowOnceAfterTheSituationChangedCountsAsNo) {
  const PermissionRequestPtr request = prompt();
  ASSERT_TRUE(request);
  // The sheet still shows: nothing told the controller yet.
  page_.tabs_.activeTabId = u"b"_s;
  // The user says yes while tab b is active. The answer itself has to be checked against the
  // current situation, or the fill would run on a tab the user has left.
  permissions_->resolve(request, true);
  ASSERT_TRUE(runUntil([this] { return denied(); }));
  EXPECT_FALSE(agent_->state().isRunning);
}

TEST_F(PermissionPromptTest, ASecondNotificationForTheSameActionShowsNoSecondQuestion) {
  const PermissionRequestPtr request = prompt();
  ASSERT_TRUE(request);
  auto again = runtime_->showAgentPermissionPrompt(*agent_->state().pendingPermissionActionId);
  EXPECT_EQ(permissions_->state(), request) << "the question on show stays";
  permissions_->resolve(request, false);
  ASSERT_TRUE(runUntil([this] { return denied(); }));
  // The list holds exactly one entry, so the repeated notification left no audit record of its own
  // beside the refusal.
  EXPECT_EQ(audits_, QStringList{u"fillForm/deny/not_approved/failed"_s})
      << "the refusal is in the audit log";
}

TEST_F(PermissionPromptTest, ANestedAgentIsAskedOnlyWhileTheAppAgentRuns) {
  // A second agent with an empty executor: its fill is meant to be refused, so nothing has to
  // carry it out.
  auto nested = std::make_shared<varnel::app::AgentNotifier>(
      varnel::app::AgentNotifier::Executor{},
      [](varnel::agent::AgentPlanningContext) -> QCoro::Task<varnel::agent::AgentDecision> {
        varnel::agent::AgentDecision decision;
        decision.action = varnel::AgentAction{u"n1"_s,
                                              varnel::AgentActionType::fillForm,
                                              u"Enter city"_s,
                                              varnel::AgentActionStatus::proposed,
                                              true,
                                              {{u"elementId"_s, u"p1"_s}, {u"value"_s, u"Pune"_s}}};
        co_return decision;
      },
      varnel::app::AgentNotifierEnvironment{&timers_, &clock_});
  // The policy asks for confirmation, which makes the nested agent stop with a pending action id
  // instead of running the fill.
  nested->setPolicyCheck([](const varnel::AgentAction&) {
    return std::optional<varnel::AgentPolicyDecision>(
        varnel::AgentPolicyDecision{varnel::AgentPermission::confirm, u"review_required"_s, u"Review."_s});
  });
  nested->startTask(u"fill in Pune"_s, false);
  ASSERT_TRUE(runUntil([&nested] { return nested->state().pendingPermissionActionId.has_value(); }));
  // The fixture's own agent_ was never started in this test, so the request is refused without a
  // question. runTask() waits for that refusal before the checks.
  test::runTask(runtime_->showAgentPermissionPrompt(*nested->state().pendingPermissionActionId, nested));
  EXPECT_EQ(permissions_->state(), nullptr) << "the app's agent does not run";
  EXPECT_TRUE(nested->state().activityLog.contains(u"Action denied"_s));
}

}  // namespace

// Research saved to run later with nobody watching starts on the task tab's page. One the browser would
// refuse to start on (this machine, the local network, a name with no address) is refused at once, in
// the words saving it would give, and the user is never asked to allow what would only fail; a public
// page is asked about as before.
TEST_F(PermissionPromptTest, ResearchOnAPageTheBrowserWouldRefuseIsRefusedBeforeAnyQuestion) {
  const QString notPublic = u"Research needs a valid public webpage."_s;
  const struct {
    const char* page;
    QString refusal;
  } rows[] = {
      {"http://127.0.0.1:18970/museum.html", notPublic},
      {"http://museum.localhost:8080/", notPublic},
      {"http://[::1]:8080/news", notPublic},
      {"http://router.lan/news", notPublic},
      {"http://gone.test/news", varnel::services::kNoAddressFound},
      {"https://museum.example/news", {}},
  };
  const QString planned = QString::fromUtf8(
      foundation::dumpJsonUtf8(foundation::Json{{"action", "scheduleResearch"},
                                                {"description", "Schedule research on museum news"},
                                                {"title", "Museum news"},
                                                {"request", "Research museum news"},
                                                {"when", "2030-01-01T00:02:00Z"}}));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.page);
    test::Fresh<PermissionPromptTest> t;
    t.cloud_.setChatEvents(test::plannerReply(planned));
    // One name leads to an address in the local network and the other to no address at all; they
    // cover the two different refusals in the table.
    t.names_.insert(u"router.lan"_s, {QHostAddress(u"192.168.1.1"_s)});
    t.names_.insert(u"gone.test"_s, {});
    t.page_.tabs_.tabs[0].url = QString::fromLatin1(row.page);
    t.page_.setUrl(u"a"_s, QString::fromLatin1(row.page));
    bool asked = false;
    bool waited = false;
    // Both listeners remember whether a question or a pending action ever appeared. Looking at the
    // state afterwards would miss one that opened and closed again. The subscriptions are kept in
    // variables so that they last through the run.
    const foundation::Subscription sheet = t.permissions_->listen(
        [&asked](const PermissionRequestPtr& request) { asked = asked || request != nullptr; });
    const foundation::Subscription agent = t.agent_->listen([&waited](const varnel::AgentState& state) {
      waited = waited || state.pendingPermissionActionId.has_value();
    });
    t.start(u"Schedule research on museum news in two minutes"_s);
    if (row.refusal.isEmpty()) {
      ASSERT_TRUE(t.runUntil([&t] { return t.permissions_->state() != nullptr; })) << t.log().toStdString();
      EXPECT_EQ(t.permissions_->state()->action().type, varnel::AgentActionType::scheduleResearch);
      // The public page gets as far as the question, which is all this row has to show; the denial
      // answers it so that the row does not schedule anything.
      t.agent_->denyAction(*t.agent_->state().pendingPermissionActionId);
      continue;
    }
    ASSERT_TRUE(t.runUntil([&t] {
      // Stops on a pending action too, so that a question asked by mistake fails the checks below
      // at once and not after a timeout.
      return !t.agent_->state().isRunning || t.agent_->state().pendingPermissionActionId.has_value();
    })) << t.log().toStdString();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(waited) << t.log().toStdString();
    EXPECT_TRUE(t.agent_->state().activityLog.contains(u"Failed: "_s + row.refusal)) << t.log().toStdString();
    EXPECT_TRUE(t.page_.tools.isEmpty()) << "nothing was saved";
  }
}
