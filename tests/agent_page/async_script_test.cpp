/*
 * Tests how the result of a promise gets out of the page: a start script stores a slot under a
 * token, poll scripts ask for it, and a cancel script gives it up. The test settles its promise by
 * hand, which fixes the order of settling, polling and cancelling without timers.
 */
#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;

const QString kToken = QStringLiteral("1700000000000001-1");

// A promise the test settles itself, through a function it leaves in the isolated world.
const QString kHeldPromise =
    QStringLiteral("new Promise(function (resolve) { window.__testSettle = resolve; })");

class AgentPageAsyncTest : public testing::Test {
 protected:
  void SetUp() override { runner_.load(QStringLiteral("<body></body>")); }

  Json poll() { return runner_.run(AgentPage::pollAsync(kToken)); }
  // The outcome is a JavaScript expression and is inserted unquoted, so callers pass code that
  // yields the JSON text.
  void settle(const QString& outcome) {
    runner_.fixture().evaluate(QStringLiteral("window.__testSettle(%1); return null;").arg(outcome));
  }
  // Null means that the slot store was never created, while an empty array means that it exists
  // and holds nothing, which is what the tests expect after cleaning up.
  Json asyncSlots() {
    return runner_.fixture().evaluate(
        QStringLiteral("return window.__varnelAgentAsync ? Object.keys(window.__varnelAgentAsync) : null;"));
  }

  PageScriptRunner runner_;
};

TEST_F(AgentPageAsyncTest, HandsTheOutcomeOutOnceAfterThePendingMarker) {
  EXPECT_EQ(runner_.run(AgentPage::startAsync(kToken, kHeldPromise)).dump(), R"({"pending":true})");
  EXPECT_EQ(poll().dump(), R"({"pending":true})");
  EXPECT_EQ(poll().dump(), R"({"pending":true})");

  // The outcome is in its slot once the settling script's promise jobs have run, before the next poll.
  settle(QStringLiteral("JSON.stringify({success: true})"));
  EXPECT_EQ(poll().dump(), R"({"success":true})");
  // Reading the outcome removed its slot, so the same token is now answered as stale.
  EXPECT_EQ(poll().dump(), R"({"success":false,"stale":true})");
  EXPECT_EQ(asyncSlots(), Json::array());
}

TEST_F(AgentPageAsyncTest, AnOutcomeThatArrivesAfterCancelIsDropped) {
  runner_.run(AgentPage::startAsync(kToken, kHeldPromise));

  // The promise itself still runs after the cancel; only its slot is gone.
  EXPECT_EQ(runner_.run(AgentPage::cancelAsync(kToken)), nullptr);
  EXPECT_EQ(poll().dump(), R"({"success":false,"stale":true})");
  settle(QStringLiteral("JSON.stringify({success: true})"));

  // The late outcome must not create the slot again, since nobody would collect it.
  EXPECT_EQ(asyncSlots(), Json::array());
  EXPECT_EQ(poll().dump(), R"({"success":false,"stale":true})");
}

TEST_F(AgentPageAsyncTest, AFailedOperationIsReportedAsSuch) {
  // A rejected promise and an exception thrown before any promise exists give the same answer, and
  // the page's own error text is left out of it.
  EXPECT_EQ(runner_.runAsync(QStringLiteral("Promise.reject(new Error('boom'))")).dump(),
            R"({"success":false,"error":"The page operation failed."})");
  EXPECT_EQ(runner_.runAsync(QStringLiteral("(function () { throw new Error('at once'); })()")).dump(),
            R"({"success":false,"error":"The page operation failed."})");
}

}  // namespace
