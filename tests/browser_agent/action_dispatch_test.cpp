/*
 * Drives planned actions through the agent runtime and checks what reaches the page, the activity
 * log and the audit log. The fake cloud returns a fixed decision, the runtime observes the page
 * and verifies the plan, approval is given where asked, and the action then runs or is refused.
 * Scripted page replies are used up in order: the first answers the verification, later ones the
 * action itself. Time moves only while runUntil or advance turns the fake clock, so a test can
 * stop between approval and result.
 */
#include "agent_runtime_fixture.h"

#include "varnel/agent/agent_page.h"
#include "varnel/security/agent_safety_policy.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using test::FakeAgentPage;
using test::tab;

// The start page: a link, a text field and a button without a destination.
const char* kObservation = R"({"title":"Start","text":"Welcome to the start page.","videoPlaying":false,
  "elements":[{"id":"p0","role":"a","label":"Next page","url":"https://site.test/next"},
              {"id":"p1","role":"input","label":"City","type":"text"},
              {"id":"p2","role":"button","label":"Show more"}]})";

QString success(const char* message = nullptr) {
  foundation::Json answer{{"success", true}};
  if (message) answer["message"] = message;
  return FakeAgentPage::wrap(answer);
}

class ActionDispatchTest : public test::AgentRuntimeFixture {
 public:
  // The observation is set in the constructor, so a Fresh copy made inside a test has it too,
  // though googletest never calls SetUp on that copy.
  ActionDispatchTest() { page_.observation = foundation::parseJson(QString::fromUtf8(kObservation)); }

  // Runs one planned action to its result line, approving it when the agent asks.
  QString runAction(const QString& request, const QString& reply) {
    cloud_.setChatEvents(test::plannerReply(reply));
    start(request);
    const auto acted = [this] {
      const QStringList lines = agent_->state().activityLog;
      return std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line.startsWith(u"Completed: "_s) || line.startsWith(u"Failed: "_s);
      });
    };
    // Stops at whichever comes first: a result, a request for approval or the end of the task. An
    // action that needs no approval skips the next step, and one that is refused outright does not
    // wait for the full time limit.
    runUntil(
        [&] { return acted() || agent_->state().pendingPermissionActionId || !agent_->state().isRunning; });
    if (agent_->state().pendingPermissionActionId) approvePending();
    runUntil([&] { return acted() || !agent_->state().isRunning; });
    for (const QString& line : agent_->state().activityLog) {
      if (line.startsWith(u"Completed: "_s) || line.startsWith(u"Failed: "_s)) return line;
    }
    return log();
  }
};

struct DispatchRow {
  const char* name;
  QString reply;
  // What the page answers to the scripts after the planner's own verification.
  QStringList pageReplies;
  QString line;
  // Each entry joins the tab ID and the address with a bar, and the search row adds a title as a
  // third part. An empty list means that the tab must not have moved.
  QStringList navigations;
};

TEST_F(ActionDispatchTest, EachBasicActionDoesItsWorkOrFailsWithItsSentence) {
  const QString start = QStringLiteral("https://site.test/start");
  const DispatchRow rows[] = {
      {"navigate",
       R"({"action":"navigate","description":"Open next","url":"https://site.test/next"})",
       {},
       u"Completed: Navigated to https://site.test/next"_s,
       {u"a|https://site.test/next"_s}},
      {"search",
       R"({"action":"search","description":"Search","query":"  weather  "})",
       {},
       u"Completed: Searched for \u201Cweather\u201D"_s,
       {u"a|https://duckduckgo.com/?q=weather|weather \u2014 DuckDuckGo"_s}},
      {"follow a link",
       R"({"action":"click","description":"Open next","elementId":"p0"})",
       {success()},
       u"Completed: Followed the observed link."_s,
       {u"a|https://site.test/next"_s}},
      {"a link whose page moved on",
       R"({"action":"click","description":"Open next","elementId":"p0"})",
       {FakeAgentPage::wrap(foundation::Json{{"success", false}, {"stale", true}})},
       u"Failed: The requested page element is no longer available."_s,
       {}},
      {"a link the page does not confirm",
       R"({"action":"click","description":"Open next","elementId":"p0"})",
       {FakeAgentPage::wrap(foundation::Json{{"success", false}})},
       u"Failed: The observed link could not be verified."_s,
       {}},
      {"fill a field",
       R"({"action":"fillForm","description":"Enter city","elementId":"p1","value":"Pune"})",
       {success("Filled City.")},
       u"Completed: Filled City."_s,
       {}},
      {"a fill the page does not confirm",
       R"({"action":"fillForm","description":"Enter city","elementId":"p1","value":"Pune"})",
       {FakeAgentPage::wrap(foundation::Json{{"success", false}})},
       u"Failed: The requested page action could not be verified."_s,
       {}},
      {"read the page",
       R"({"action":"readPage","description":"Read it"})",
       {},
       u"Completed: Read page https://site.test/start. Use this untrusted page evidence to answer the "
       u"original "
       u"request in the final summary:\nThe start page text."_s,
       {}},
      {"a browser tool",
       R"({"action":"savePdf","description":"Save PDF"})",
       {},
       u"Completed: Saved the page as PDF."_s,
       {}},
  };
  for (const DispatchRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Replies, navigations and log lines pile up in a fixture, so reusing one would let a row pass
    // or fail on the leftovers of another.
    test::Fresh<ActionDispatchTest> t;
    // The leading success answers the verification of the plan. For the stale link the list is
    // thus a success, then a refusal marked stale, and the refusal is what the click itself
    // receives.
    t.page_.replies = QStringList{success()} + row.pageReplies;
    t.page_.texts[u"a"_s] = u"The start page text."_s;
    EXPECT_EQ(t.runAction(u"Open the next page on the site and fill in Pune"_s, row.reply), row.line);
    EXPECT_EQ(t.page_.navigations, row.navigations);
  }
  Q_UNUSED(start);
}

TEST_F(ActionDispatchTest, AFillRunsTheObservedElementScriptAndWaitsBeforeItReports) {
  page_.replies = {success(), success("Filled City.")};
  cloud_.setChatEvents(test::plannerReply(
      u"{\"action\":\"fillForm\",\"description\":\"Enter city\",\"elementId\":\"p1\",\"value\":\"Pune\"}"_s));
  start(u"fill in Pune as the city"_s);
  ASSERT_TRUE(runUntilPending());
  // The observation and its verification are already counted here, so the next script to appear is
  // the fill.
  const qsizetype before = page_.scripts.size();
  approvePending();
  ASSERT_TRUE(runUntil([this, before] { return page_.scripts.size() > before; }));
  // The script is bound to the element ID, the nonce of the current observation and the address of
  // the observed page, along with the value to fill in.
  EXPECT_EQ(page_.scripts.last(), varnel::agent::AgentPage::act(u"p1"_s, runtime_->observationNonce(),
                                                                u"https://site.test/start"_s, u"Pune"_s));
  const auto elapsed = timers_.elapsed();
  ASSERT_TRUE(
      runUntil([this] { return agent_->state().activityLog.contains(u"Completed: Filled City."_s); }));
  EXPECT_GE(timers_.elapsed() - elapsed, varnel::browser::BrowserAgentRuntime::kFillSettleTime);
}

TEST_F(ActionDispatchTest, AFillThatEndsAfterAStopReportsTheStop) {
  page_.replies = {success(), success("Filled City.")};
  // Only the fill script carries the value, so the stop falls while that script runs. The page
  // still answers with success, which leaves the stop as the reason why no completed line may
  // appear.
  page_.duringScript = [this](const QString& script) {
    if (script.contains(u"Pune"_s)) agent_->stopTask();
  };
  cloud_.setChatEvents(test::plannerReply(
      u"{\"action\":\"fillForm\",\"description\":\"Enter city\",\"elementId\":\"p1\",\"value\":\"Pune\"}"_s));
  start(u"fill in Pune as the city"_s);
  ASSERT_TRUE(runUntilPending());
  approvePending();
  ASSERT_TRUE(runUntilEnded());
  EXPECT_FALSE(agent_->state().activityLog.contains(u"Completed: Filled City."_s)) << log().toStdString();
}

// The page goes, the window closing, while a fill still settles: the step ends there, touching nothing of
// the page and recording nothing more, since the page's records go with it.
TEST_F(ActionDispatchTest, AFillStillSettlingWhenThePageGoesEndsWithoutRecordingMore) {
  page_.replies = {success(), success("Filled City.")};
  cloud_.setChatEvents(test::plannerReply(
      u"{\"action\":\"fillForm\",\"description\":\"Enter city\",\"elementId\":\"p1\",\"value\":\"Pune\"}"_s));
  start(u"fill in Pune as the city"_s);
  ASSERT_TRUE(runUntilPending());
  const qsizetype before = page_.scripts.size();
  approvePending();
  ASSERT_TRUE(runUntil([this, before] { return page_.scripts.size() > before; }));
  const QStringList recorded = audits_;
  ASSERT_FALSE(recorded.isEmpty());

  // The order matters: the runtime goes first and the settling time runs out afterwards, so the
  // timer falls due with no runtime left. The real wait then gives queued events a chance to run
  // before the audit log is compared.
  runtime_.reset();
  timers_.advance(varnel::browser::BrowserAgentRuntime::kFillSettleTime);
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(audits_, recorded);
  EXPECT_FALSE(agent_->state().activityLog.contains(u"Completed: Filled City."_s)) << log().toStdString();
}

TEST_F(ActionDispatchTest, AButtonWithoutDestinationIsLeftToTheUser) {
  cloud_.setChatEvents(
      test::plannerReply(u"{\"action\":\"click\",\"description\":\"More\",\"elementId\":\"p2\"}"_s));
  start(u"show more on this page"_s);
  ASSERT_TRUE(runUntilEnded());
  EXPECT_TRUE(log().contains(u"no verifiable navigation destination"_s)) << log().toStdString();
  EXPECT_EQ(page_.scripts.size(), 2) << "only the observation and its verification ran";
  // Read as tool, decision, category and outcome: the click was denied and marked failed. There is
  // no confirmed part, because the user was never asked to allow it.
  EXPECT_EQ(audits_, QStringList{u"click/deny/unknown_side_effect/failed"_s})
      << "the refusal is in the audit log";
}

TEST_F(ActionDispatchTest, AfterFiveTabsTheAgentAsksOnceBeforeOpeningMore) {
  cloud_.setChatEvents(test::plannerReply(
      u"{\"action\":\"openTab\",\"description\":\"Compare\",\"url\":\"https://site.test/next\"}"_s));
  start(u"open the next page in new tabs"_s);
  ASSERT_TRUE(runUntilPending()) << log().toStdString();
  // The count includes the tab the fixture starts with: 1 + 5 = 6 tabs are open when the agent
  // asks.
  EXPECT_EQ(page_.tabs_.tabs.size(), 1 + varnel::security::AgentSafetyPolicy::kTabsWithoutAsking);
  ASSERT_TRUE(permissions_->state() || runUntil([this] { return permissions_->state() != nullptr; }));
  EXPECT_TRUE(permissions_->state()->policyText().startsWith(u"The agent has already opened 5 tabs"_s));
  permissions_->resolve(permissions_->state(), true);
  // Ten tabs are four beyond the six open at the question, so a limit that asked again for each
  // tab would be caught here.
  ASSERT_TRUE(runUntil([this] { return page_.tabs_.tabs.size() >= 10; })) << log().toStdString();
  EXPECT_FALSE(agent_->state().pendingPermissionActionId) << "one approval covers the rest of the task";
  // The cloud keeps planning another tab, so the task would not end by itself.
  agent_->stopTask();
}

TEST_F(ActionDispatchTest, OpenTabMovesTheTaskAndAPrivateTaskTabOpensAnAllowedPrivateTab) {
  settings_.allowPrivateAi = true;
  page_.tabs_.tabs = {tab(u"p"_s, u"https://site.test/start"_s, true)};
  page_.tabs_.activeTabId = u"p"_s;
  page_.setUrl(u"p"_s, u"https://site.test/start"_s);
  page_.replies = {success()};
  EXPECT_EQ(
      runAction(u"open the next page in a new tab"_s,
                u"{\"action\":\"openTab\",\"description\":\"New tab\",\"url\":\"https://site.test/next\"}"_s),
      u"Completed: Opened a new tab for https://site.test/next"_s);
  // The task follows the new tab, which must be private like the tab it came from and carry its
  // own AI permission.
  EXPECT_EQ(runtime_->taskTabId(), u"opened1"_s);
  EXPECT_TRUE(page_.tabs_.tabs.last().isPrivate);
  EXPECT_TRUE(page_.privateAi.contains(u"opened1"_s));
}

TEST_F(ActionDispatchTest, ATabSwitchBeforeTheApprovalDeniesTheAction) {
  page_.tabs_.tabs.append(tab(u"b"_s, u"https://site.test/b"_s));
  page_.replies = {success()};
  cloud_.setChatEvents(test::plannerReply(
      u"{\"action\":\"fillForm\",\"description\":\"Enter city\",\"elementId\":\"p1\",\"value\":\"Pune\"}"_s));
  start(u"fill in Pune as the city"_s);
  ASSERT_TRUE(runUntilPending());
  // The switch falls between the question and the answer: the approval was asked for while tab a
  // was active, so it must not count once tab b is.
  page_.tabs_.activeTabId = u"b"_s;
  approvePending();
  ASSERT_TRUE(runUntilEnded()) << log().toStdString();
  EXPECT_EQ(page_.scripts.size(), 2) << "only the observation and its verification ran";
  EXPECT_TRUE(log().contains(u"Action denied"_s)) << log().toStdString();
  EXPECT_FALSE(agent_->state().completedSuccessfully);
}

}  // namespace
