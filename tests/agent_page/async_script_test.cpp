#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;

const QString kToken = QStringLiteral("1700000000000001-1");

QString settlesAfter(int ms, const QString& outcome) {
  return QStringLiteral("new Promise(function (resolve) { setTimeout(function () { resolve(%1); }, %2); })")
      .arg(outcome)
      .arg(ms);
}

class AgentPageAsyncTest : public testing::Test {
 protected:
  void SetUp() override { runner_.load(QStringLiteral("<body></body>")); }

  Json poll() { return runner_.run(AgentPage::pollAsync(kToken)); }
  Json asyncSlots() {
    return runner_.fixture().evaluate(
        QStringLiteral("return window.__varnelAgentAsync ? Object.keys(window.__varnelAgentAsync) : null;"));
  }

  PageScriptRunner runner_;
};

TEST_F(AgentPageAsyncTest, HandsTheOutcomeOutOnceAfterThePendingMarker) {
  EXPECT_EQ(
      runner_.run(AgentPage::startAsync(kToken, settlesAfter(200, "JSON.stringify({success: true})"))).dump(),
      R"({"pending":true})");
  EXPECT_EQ(poll().dump(), R"({"pending":true})");

  Json outcome;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        outcome = poll();
        return outcome != Json::parse(R"({"pending":true})");
      },
      30000));
  EXPECT_EQ(outcome.dump(), R"({"success":true})");
  EXPECT_EQ(poll().dump(), R"({"success":false,"stale":true})");
  EXPECT_EQ(asyncSlots(), Json::array());
}

TEST_F(AgentPageAsyncTest, AnOutcomeThatArrivesAfterCancelIsDropped) {
  runner_.run(AgentPage::startAsync(kToken, settlesAfter(200, "JSON.stringify({success: true})")));

  EXPECT_EQ(runner_.run(AgentPage::cancelAsync(kToken)), nullptr);
  EXPECT_EQ(poll().dump(), R"({"success":false,"stale":true})");
  QTest::qWait(400);

  EXPECT_EQ(asyncSlots(), Json::array());
  EXPECT_EQ(poll().dump(), R"({"success":false,"stale":true})");
}

TEST_F(AgentPageAsyncTest, AFailedOperationIsReportedAsSuch) {
  EXPECT_EQ(runner_.runAsync(QStringLiteral("Promise.reject(new Error('boom'))")).dump(),
            R"({"success":false,"error":"The page operation failed."})");
  EXPECT_EQ(runner_.runAsync(QStringLiteral("(function () { throw new Error('at once'); })()")).dump(),
            R"({"success":false,"error":"The page operation failed."})");
}

}  // namespace
