/*
 * Drives requests through the runtime's start() against a fake page, fake tabs and editable
 * settings, and checks what remains afterwards: the agent's state, the prompts shown and the
 * session number. That number ties the tests together, since it is 0 before the first task, moves
 * on when a task starts and again when it ends. The later tests hand a session taken at the start
 * back to checkSession(), which throws a StateError once the task may not continue. Table tests
 * build a new fixture for each row, so no row inherits another's settings or session.
 */
#include "agent_runtime_fixture.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using test::tab;
using varnel::browser::BrowserAgentRuntime;

class TaskStartTest : public test::AgentRuntimeFixture {
 public:
  // The planner waits on a page that never answers, so a started task stays running.
  TaskStartTest() { page_.silentPages.insert(QStringLiteral("a")); }

  bool running() const { return agent_->state().isRunning; }
};

// One request and its outcome. arrange changes a new fixture before start() is called, and notices
// is the complete expected list, so an empty list also proves that a refusal showed no notice.
struct StartRow {
  const char* name;
  std::function<void(TaskStartTest&)> arrange;
  QString text;
  bool starts;
  QStringList notices;
};

TEST_F(TaskStartTest, EachGateStartsTheTaskOrStopsQuietly) {
  const auto none = [](TaskStartTest&) {};
  // The length rows sit on both sides of the limit: 2,000 characters start and 2,001 do not. The
  // padded text has 2,004 characters and still starts, so the surrounding spaces must not count.
  const StartRow rows[] = {
      {"2,000 characters", none, QString(2000, u'x'), true, {}},
      {"2,001 characters", none, QString(2001, u'x'), false, {BrowserAgentRuntime::kTooLong}},
      {"spaces around 2,000", none, u"  "_s + QString(2000, u'x') + u"  "_s, true, {}},
      {"blank", none, QStringLiteral("   "), false, {}},
      {"conversation in a private tab",
       [](TaskStartTest& t) {
         // The active tab stays as it was; the private tab matters here only because the loop
         // names it as the conversation tab.
         t.page_.tabs_.tabs.append(tab(QStringLiteral("p"), QStringLiteral("https://site.test/p"), true));
       },
       QStringLiteral("find the news"),
       false,
       {}},
      {"conversation busy",
       [](TaskStartTest& t) {
         t.conversations_->beginRequest(QStringLiteral("a"), QStringLiteral("question"));
       },
       QStringLiteral("find the news"),
       false,
       {}},
      {"consent refused",
       [](TaskStartTest& t) { t.page_.consent = false; },
       QStringLiteral("find the news"),
       false,
       {}},
      {"form request",
       [](TaskStartTest& t) { t.page_.formRequests = {QStringLiteral("fill this form")}; },
       QStringLiteral("fill this form"),
       false,
       {}},
      {"page gone",
       [](TaskStartTest& t) { t.page_.mounted_ = false; },
       QStringLiteral("find the news"),
       false,
       {}},
  };
  for (const StartRow& row : rows) {
    SCOPED_TRACE(row.name);
    test::Fresh<TaskStartTest> t;
    row.arrange(t);
    BrowserAgentRuntime::StartOptions options;
    // This row is picked out by its name, so the text here must stay identical to the name in the
    // table or the option is not set.
    if (QString::fromLatin1(row.name) == u"conversation in a private tab") options.conversationTabId = u"p"_s;
    t.start(row.text, options);
    EXPECT_EQ(t.running(), row.starts);
    EXPECT_EQ(t.page_.notices, row.notices);
    // A refused request must leave the session at 0, not merely end with no running task.
    EXPECT_EQ(t.runtime_->session(), row.starts ? 1u : 0u);
  }
}

TEST_F(TaskStartTest, ARunningTaskTakesNoSecondRequestAndControlWordsSteerIt) {
  start(QStringLiteral("find the news on https://news.test/today"));
  ASSERT_TRUE(running());
  const QString taskId = agent_->state().currentTask->id;
  start(QStringLiteral("find something else"));
  EXPECT_EQ(agent_->state().currentTask->id, taskId);
  EXPECT_EQ(agent_->request(), QStringLiteral("find the news on https://news.test/today"));
  // Still one prompt, from the first request: the second was dropped before consent was asked for
  // again.
  EXPECT_EQ(page_.consentPrompts, 1);

  // Control words arrive through the same start() as ordinary requests, yet act on the running
  // task.
  start(QStringLiteral("pause task"));
  EXPECT_TRUE(agent_->state().isPaused);
  start(QStringLiteral("resume task"));
  EXPECT_FALSE(agent_->state().isPaused);
  start(QStringLiteral("stop task"));
  EXPECT_FALSE(running());
  // The start took the session from 0 to 1, and the stop takes it to 2.
  EXPECT_EQ(runtime_->session(), 2u) << "the end of a task ends its session";
}

TEST_F(TaskStartTest, TheStartResetsTheTaskToTheActiveTabAndItsAddresses) {
  std::optional<QString> started;
  BrowserAgentRuntime::StartOptions options;
  options.onStarted = [&started](const QString& taskId) { started = taskId; };
  start(QStringLiteral("compare https://a.test/x and https://b.test/y) please"), options);
  ASSERT_TRUE(running());
  // An optional that was never set equals no string, so this also proves that the callback ran.
  EXPECT_EQ(started, agent_->state().currentTask->id);
  EXPECT_EQ(runtime_->taskTabId(), QStringLiteral("a"));
  EXPECT_EQ(runtime_->startOrigin(), QStringLiteral("https://site.test"));
  // Both addresses in the request are allowed along with the start page, and the closing
  // parenthesis after "y" is not taken as part of the address.
  EXPECT_EQ(runtime_->allowedUrls(),
            (QSet<QString>{QStringLiteral("https://a.test/x"), QStringLiteral("https://b.test/y"),
                           QStringLiteral("https://site.test/start")}));
  EXPECT_FALSE(runtime_->localCommand());
  EXPECT_EQ(page_.aiOpened, 1);
  EXPECT_EQ(conversations_->stateFor(QStringLiteral("a")).turns.first().content,
            QStringLiteral("compare https://a.test/x and https://b.test/y) please"));
}

TEST_F(TaskStartTest, ALocalCommandSkipsTheCloudGatesAndPassesTheGuardWithCloudAiOff) {
  page_.tabs_.tabs = {tab(QStringLiteral("p"), QStringLiteral("https://site.test/start"), true)};
  page_.tabs_.activeTabId = QStringLiteral("p");
  // The fixture silences only page "a", so the tab that replaces it has to be silenced too.
  page_.silentPages.insert(QStringLiteral("p"));
  start(QStringLiteral("save this page as pdf"));
  ASSERT_TRUE(running());
  EXPECT_TRUE(runtime_->localCommand());
  EXPECT_TRUE(agent_->state().taskMutationsApproved);
  EXPECT_EQ(page_.consentPrompts, 0);
  EXPECT_EQ(page_.privatePrompts, 0);
  // Switched off only after the start, so the check below covers a local task already under way;
  // for a cloud task the same change ends in kContextDisabled.
  settings_.cloudAiEnabled = false;
  EXPECT_NO_THROW(runtime_->checkSession(runtime_->session()));
}

TEST_F(TaskStartTest, ACopyrightRequestGetsTheRefusalAndNoTask) {
  start(QStringLiteral("download the latest movie free from a torrent site"));
  EXPECT_FALSE(running());
  EXPECT_EQ(page_.copyrightResponses.size(), 1);
  // No consent prompt appears, so the refusal comes ahead of that gate.
  EXPECT_EQ(page_.consentPrompts, 0);
}

TEST_F(TaskStartTest, ATabSwitchDuringTheConsentPromptStartsNothing) {
  page_.tabs_.tabs.append(tab(QStringLiteral("b"), QStringLiteral("https://site.test/b")));
  // The switch happens while the prompt is open, so the active tab differs between the request and
  // the answer.
  page_.duringConsent = [this] { page_.tabs_.activeTabId = QStringLiteral("b"); };
  start(QStringLiteral("find the news"));
  EXPECT_FALSE(running());
  EXPECT_EQ(runtime_->session(), 0u);
}

// error is the message expected from the guard; it is empty when the check should simply return.
struct GuardRow {
  const char* name;
  std::function<void(TaskStartTest&)> change;
  QString error;
};

TEST_F(TaskStartTest, TheGuardEndsWorkOfAStoppedReplacedOrNoLongerPermittedTask) {
  const GuardRow rows[] = {
      {"nothing changed", [](TaskStartTest&) {}, QString()},
      {"cloud AI off", [](TaskStartTest& t) { t.settings_.cloudAiEnabled = false; },
       BrowserAgentRuntime::kContextDisabled},
      {"page context off", [](TaskStartTest& t) { t.settings_.sharePageContext = false; },
       BrowserAgentRuntime::kContextDisabled},
      {"task stopped", [](TaskStartTest& t) { t.agent_->stopTask(); }, BrowserAgentRuntime::kStopped},
      {"page gone", [](TaskStartTest& t) { t.page_.mounted_ = false; }, BrowserAgentRuntime::kStopped},
      {"task tab closed", [](TaskStartTest& t) { t.page_.tabs_.tabs.clear(); }, QString()},
  };
  for (const GuardRow& row : rows) {
    SCOPED_TRACE(row.name);
    test::Fresh<TaskStartTest> t;
    t.start(QStringLiteral("find the news"));
    // Read before the change, because stopping a task moves the session on and the guard must be
    // asked about the old one.
    const quint64 session = t.runtime_->session();
    row.change(t);
    try {
      t.runtime_->checkSession(session);
      // Reached only when the guard did not throw, so a row that expects a message fails here.
      EXPECT_EQ(QString(), row.error);
    } catch (const foundation::StateError& error) {
      EXPECT_EQ(error.message(), row.error);
    }
  }
}

TEST_F(TaskStartTest, APrivateTaskTabNeedsItsPermissionForEveryStep) {
  settings_.allowPrivateAi = true;
  page_.tabs_.tabs = {tab(QStringLiteral("p"), QStringLiteral("https://site.test/start"), true)};
  page_.tabs_.activeTabId = QStringLiteral("p");
  page_.silentPages.insert(QStringLiteral("p"));
  start(QStringLiteral("find the news"));
  ASSERT_TRUE(running());
  const quint64 session = runtime_->session();
  EXPECT_NO_THROW(runtime_->checkSession(session));
  // allowPrivateAi is still true at this point, so emptying privateAi alone must be enough to make
  // the guard throw.
  page_.privateAi.clear();
  EXPECT_THROW(runtime_->checkSession(session), foundation::StateError);

  // Switching private-tab AI off stops the task with its log line.
  const varnel::PrivacySettings before = settings_;
  // before is a copy, so privacyChanged() receives the setting as true in the old values and false
  // in the new ones.
  settings_.allowPrivateAi = false;
  runtime_->privacyChanged(before, settings_);
  EXPECT_FALSE(running());
  EXPECT_TRUE(agent_->state().activityLog.contains(BrowserAgentRuntime::kPrivateAiOff));
  EXPECT_GT(runtime_->session(), session);
}

}  // namespace
