/*
 * Drives the runner that executes scripts in the task's tab, with a fake host that answers each
 * script and a fake clock that passes the time. A synchronous run turns one answer into a result
 * or an exception. An asynchronous run starts an operation, polls its slot in the page until it
 * settles, and sends a cancel script when it gives up first. The tests tell these paths apart by
 * the messages, the scripts the host recorded and the time that passed.
 */
#include "varnel/browser/agent_tools/page_script_runner.h"
#include "agent_tools_fixture.h"
#include "varnel/agent/agent_conditions.h"
#include "varnel/agent/agent_page.h"

namespace test {
namespace {

using foundation::Json;
using varnel::browser::PageScriptRunner;

class PageScriptRunnerTest : public AgentToolsTest {
 protected:
  Json run(const QString& script, bool asynchronous = false) {
    return runAdvancing(runner_.run(script, asynchronous));
  }
  // Catches user errors only, so another kind of exception still fails the test. When nothing is
  // thrown, the failure is recorded and an empty text returned.
  QString failureOf(const QString& script, bool asynchronous = false) {
    try {
      run(script, asynchronous);
    } catch (const foundation::UserError& error) {
      return error.message();
    }
    ADD_FAILURE() << "the run did not fail";
    return {};
  }
  // The cancel script of a run started now.
  QString cancelScript() const {
    // The slot's id is the start time in microseconds and the session: a run begun at
    // 1'700'000'000'000 ms has an id starting with 1700000000000000-. Polling moves the clock, so
    // this must be called before the run.
    return varnel::agent::AgentPage::cancelAsync(
        QStringLiteral("%1-%2").arg(clock_.now().microsecondsSinceEpoch()).arg(host_.session));
  }

  // The base fixture's members are built before the runner and destroyed after it, so the pointers
  // stay valid throughout.
  PageScriptRunner runner_{host_, &timers_, &clock_};
};

TEST_F(PageScriptRunnerTest, SynchronousAnswersBecomeResultsOrTheirFailure) {
  struct Row {
    std::optional<QString> answer;
    QString expected;
  };
  // A failure shows the page's own error if it gives one and a general sentence if not. No answer,
  // text that is not JSON and JSON that is not an object count alike as no result.
  const QList<Row> rows{
      {QStringLiteral(R"({"success":false,"error":"This option is unavailable."})"),
       QStringLiteral("This option is unavailable.")},
      {QStringLiteral(R"({"success":false})"), QStringLiteral("The page operation could not be verified.")},
      {std::nullopt, QStringLiteral("The page returned no result.")},
      {QStringLiteral("Error: the engine failed"), QStringLiteral("The page returned no result.")},
      {QStringLiteral("[1,2]"), QStringLiteral("The page returned no result.")},
  };
  for (const Row& row : rows) {
    host_.evaluator = [&](const QString&, const QString&) { return row.answer; };
    EXPECT_EQ(failureOf(QStringLiteral("script()")), row.expected)
        << row.answer.value_or(QStringLiteral("none")).toStdString();
  }
  // The engine wraps the script's JSON text once more.
  host_.evaluator = [](const QString&, const QString&) {
    // Dumping a JSON string adds quotes and escapes, so the runner has to parse twice: once to get
    // the text, once to get the object in it.
    return QString::fromStdString(Json(R"({"success":true,"message":"ok"})").dump());
  };
  EXPECT_EQ(run(QStringLiteral("script()")).at("message"), "ok");
}

TEST_F(PageScriptRunnerTest, SignInComesFirstThenStaleness) {
  // Reports success, staleness and a sign-in page at once. The sign-in has to win, because the
  // other two would end the run in another way.
  host_.evaluator = [](const QString&, const QString&) {
    return QStringLiteral(
        R"({"success":true,"stale":true,"loginRequired":true,"url":"https://shop.test/login?token=abc"})");
  };
  try {
    run(QStringLiteral("script()"));
    ADD_FAILURE() << "no sign-in wait";
  } catch (const varnel::agent::AgentSiteLoginRequired& login) {
    ASSERT_TRUE(login.siteUrl());
    // The address handed on for signing in must not carry the token from the page's query.
    EXPECT_FALSE(login.siteUrl()->contains(QStringLiteral("abc")));
  }
  // An internal address is no site to sign in to, so the wait is raised without one.
  host_.evaluator = [](const QString&, const QString&) {
    return QStringLiteral(R"({"loginRequired":true,"url":"varnel://home"})");
  };
  try {
    run(QStringLiteral("script()"));
    ADD_FAILURE() << "no sign-in wait";
  } catch (const varnel::agent::AgentSiteLoginRequired& login) {
    EXPECT_FALSE(login.siteUrl());
  }
  host_.evaluator = [](const QString&, const QString&) {
    return QStringLiteral(R"({"success":true,"stale":true})");
  };
  // Staleness overrules success: the script may have worked on an element that is gone.
  EXPECT_THROW(run(QStringLiteral("script()")), varnel::agent::AgentElementUnavailable);
}

TEST_F(PageScriptRunnerTest, NoTaskTabFailsBeforeAnythingRuns) {
  host_.taskTabId.reset();
  EXPECT_EQ(failureOf(QStringLiteral("script()")), QStringLiteral("The task tab is unavailable."));
  // The tab is checked before the host is asked to run anything, so no script is recorded.
  EXPECT_TRUE(host_.scripts.isEmpty());
}

// An operation that settles after 250 ms is handed out by a poll and its slot is not cancelled.
TEST_F(PageScriptRunnerTest, AnAsynchronousOperationIsPolledUntilItSettles) {
  const qint64 started = clock_.now().millisecondsSinceEpoch();
  host_.evaluator = [&](const QString&, const QString& script) -> std::optional<QString> {
    // The start script has to name the page's slot table as well: if it did not, this would answer
    // nothing and the run would fail at once.
    if (!script.contains(QStringLiteral("__varnelAgentAsync"))) return std::nullopt;
    // Polls at 100, 200 and 300 ms, for example, would see pending twice and then the result,
    // which makes four scripts with the start.
    if (clock_.now().millisecondsSinceEpoch() - started < 250) return QStringLiteral(R"({"pending":true})");
    return QStringLiteral(R"({"success":true,"message":"Observed element is visible."})");
  };
  const QString cancel = cancelScript();
  EXPECT_EQ(run(QStringLiteral("wait()"), true).at("message"), "Observed element is visible.");
  EXPECT_GE(host_.scripts.size(), 4);  // start and at least three polls
  EXPECT_LE(host_.scripts.size(), 5);
  EXPECT_FALSE(host_.scripts.contains(cancel));
}

// One way for polling to end: pollAnswer is given to each script after the first, and cancels
// tells whether the slot must be deleted from the page.
struct AsyncRow {
  const char* name;
  std::optional<QString> pollAnswer;
  QString expected;
  bool cancels;
};

class AsyncAnswerTest : public PageScriptRunnerTest, public ::testing::WithParamInterface<AsyncRow> {};

// Every run that ends without a settled answer cancels its slot in the page.
TEST_P(AsyncAnswerTest, EndsAsThePartSays) {
  const AsyncRow row = GetParam();
  host_.evaluator = [&](const QString&, const QString&) -> std::optional<QString> {
    // The first script is the start, which is answered as pending so that the run goes on to poll.
    // The row's answer would otherwise end it there.
    if (host_.scripts.size() == 1) return QStringLiteral(R"({"pending":true})");
    return row.pollAnswer;
  };
  const qint64 started = clock_.now().millisecondsSinceEpoch();
  const QString cancel = cancelScript();
  EXPECT_EQ(failureOf(QStringLiteral("operation()"), true), row.expected);
  // Rejected and stale answers are settled, so their slot needs no cancelling. An endless pending
  // and a missing answer leave the operation open in the page.
  EXPECT_EQ(host_.scripts.contains(cancel), row.cancels);
  if (row.pollAnswer && row.pollAnswer->contains(QStringLiteral("pending"))) {
    // Only the row that stays pending runs into the time limit, so at least 32 seconds of the fake
    // clock must have passed.
    EXPECT_GE(clock_.now().millisecondsSinceEpoch() - started, 32000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AsyncAnswerTest,
    ::testing::Values(
        AsyncRow{"rejected", QStringLiteral(R"({"success":false,"error":"The page operation failed."})"),
                 QStringLiteral("The page operation failed."), false},
        AsyncRow{"navigated", QStringLiteral(R"({"success":false,"stale":true})"),
                 QStringLiteral("The requested page element is no longer available."), false},
        AsyncRow{"pending", QStringLiteral(R"({"pending":true})"),
                 QStringLiteral("The page operation could not be verified."), true},
        AsyncRow{"no view", std::nullopt, QStringLiteral("The page returned no result."), true}),
    [](const ::testing::TestParamInfo<AsyncRow>& info) {
      // GoogleTest allows only letters, digits and underscores in these names, so "no view"
      // becomes "no_view".
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// Stopping the task while the page works ends the wait at the next poll and deletes the slot.
TEST_F(PageScriptRunnerTest, AStopWhilePollingCancelsTheSlot) {
  int polls = 0;
  QString lastScript;
  host_.evaluator = [&](const QString&, const QString& script) -> std::optional<QString> {
    lastScript = script;
    // Counts each script: the start is 1, the first poll 2, and the second poll 3, during which
    // the stop arrives. The cancel script is then the fourth and last.
    if (++polls == 3) host_.stopped = true;
    return QStringLiteral(R"({"pending":true})");
  };
  const QString cancel = cancelScript();
  EXPECT_EQ(failureOf(QStringLiteral("operation()"), true), QStringLiteral("Task stopped."));
  EXPECT_EQ(lastScript, cancel);
  EXPECT_LE(polls, 4);
  // The stop must end the wait within a second of the clock's start, well short of the 32 seconds
  // that a pending operation is given.
  EXPECT_LT(clock_.now().millisecondsSinceEpoch() - 1'700'000'000'000, 1000);
}

}  // namespace
}  // namespace test
