#include "automation_web_fixture.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/services/guest_manager.h"

#include <gtest/gtest.h>

namespace test {
namespace {

const QByteArray kShop = R"(<html><head><title>Phone</title>
<meta property="product:availability" content="out of stock"></head>
<body><h1>Phone 15</h1><div id="stock">Sold out</div></body></html>)";

QList<QByteArray> plannerReply(const foundation::Json& reply) {
  const foundation::Json event{{"content", reply.dump()}};
  return {sseEvent(QByteArray::fromStdString(event.dump()), "token")};
}

// Agent tasks on the real browser page: a restock request becomes the watch tool on the open shop page,
// checked at once in its tab; a task planned by the fake cloud saves the open tabs as a hand-off.
class AgentAutomationWebTest : public AutomationWebTest {
 protected:
  void SetUp() override {
    AutomationWebTest::SetUp();
    pages_.route("GET", "/phone", FakeReply::text(kShop, 200, "text/html; charset=utf-8"));
  }

  varnel::app::AgentNotifier& agent() { return *live_.container().read(varnel::app::agentProvider); }
  QString log() { return agent().state().activityLog.join(QStringLiteral(" / ")); }
  // Lets the task run to its end, allowing every action it asks about.
  bool runToEnd() {
    return QTest::qWaitFor(
        [&] {
          const varnel::AgentState& state = agent().state();
          if (state.pendingPermissionActionId) agent().approveAction(*state.pendingPermissionActionId);
          return state.currentTask && !state.isRunning;
        },
        60000);
  }
};

TEST_F(AgentAutomationWebTest, ATaskSavesAWatchCheckedInItsTabAndAHandoffOfTheOpenTabs) {
  open(pages_.url(QStringLiteral("/phone")).toString());
  ASSERT_TRUE(live_.activeShows(QStringLiteral("Phone")));
  live_.allowPageContext();
  // Signed in: a guest's daily allowance would end a task of several steps.
  const auto [access, refresh] = cloud_.issueSession();
  runTask(live_.container()
              .read(varnel::services::guestManagerProvider)
              ->onLoginSuccess(access, std::nullopt, refresh));
  const QString shop = live_.active().url;

  // The request is recognised on the device: no planner is asked.
  live_.page().startAgentTask(QStringLiteral("Tell me when this phone is back in stock"), QString());
  ASSERT_TRUE(runToEnd()) << log().toStdString();
  EXPECT_TRUE(cloud_.requestsTo(FakeOlvekCloud::kChatPath).isEmpty());
  EXPECT_TRUE(log().contains(QStringLiteral(
      "Scheduled check saved for Phone (127.0.0.1): the item coming back in stock. First check: out "
      "of stock. Checks run while Varnel is open and active.")))
      << log().toStdString();
  const auto saved = store();
  ASSERT_EQ(saved->watches().size(), 1);
  EXPECT_EQ(saved->watches().first()->url, shop);
  EXPECT_EQ(saved->watches().first()->kind, varnel::services::AutomationWatchKind::restock);
  EXPECT_EQ(saved->watches().first()->observedAvailable, false);

  cloud_.setChatReplies(
      {plannerReply({{"action", "saveHandoff"}, {"description", "Keep the tabs"}, {"name", "Phones"}}),
       plannerReply(done(QStringLiteral("Saved your tabs as Phones.")))});
  live_.page().startAgentTask(QStringLiteral("Save my open tabs as Phones for later"), QString());
  ASSERT_TRUE(runToEnd()) << log().toStdString();
  EXPECT_TRUE(log().contains(QStringLiteral("Saved 1 tabs and reading positions locally.")))
      << log().toStdString();
  ASSERT_EQ(saved->handoffs().size(), 1) << log().toStdString();
  EXPECT_EQ(saved->handoffs().first()->name, QStringLiteral("Phones"));
  EXPECT_EQ(saved->handoffs().first()->tabs.first().url, shop);
  EXPECT_TRUE(agent().state().completedSuccessfully) << log().toStdString();
}

}  // namespace
}  // namespace test
