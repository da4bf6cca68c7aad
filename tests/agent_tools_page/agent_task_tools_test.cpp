#include "fake_http_server.h"
#include "fake_olvek_cloud.h"
#include "foundation/errors.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "live_browser_page.h"
#include "run_task.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent_tools/browser_agent_tools.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace test {
namespace {

using namespace Qt::StringLiterals;

// A page taller than the window, and a button that never becomes usable.
const QByteArray kPage = R"(<html><head><title>Long</title></head><body style='margin:0'>
<div style='height:4000px'>Top of a long page</div>
<button disabled>Later</button></body></html>)";

QList<QByteArray> plannerReply(const foundation::Json& reply) {
  const foundation::Json event{{"content", reply.dump()}};
  return {sseEvent(QByteArray::fromStdString(event.dump()), "token")};
}

foundation::Json done(const char* summary) {
  return {{"action", "done"}, {"success", true}, {"summary", summary}, {"evidence", "The page moved."}};
}

// An agent task on the real browser page, planned by the fake cloud: the page's runtime hands the
// planned tools to the page's agent tools, which act in the task's tab under the task's session.
class AgentTaskToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    pages_.route("GET", "/long", FakeReply::text(kPage, 200, "text/html; charset=utf-8"));
    live_.open(pages_.url(u"/long"_s).toString(), {1100, 760}, [this](foundation::ProviderContainer& c) {
      c.overrideWith(
          varnel::app::secureStorageProvider,
          [this](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secure_; });
    });
    ASSERT_TRUE(live_.activeShows(u"Long"_s));
    auto privacy = live_.container().read(varnel::app::privacySettingsProvider);
    runTask(privacy->ready());
    varnel::PrivacySettingsChanges consent;
    consent.aiConsentVersion = 1;
    consent.sharePageContext = true;
    runTask(privacy->update(consent));
  }
  void TearDown() override { live_.close(); }

  varnel::app::AgentNotifier& agent() { return *live_.container().read(varnel::app::agentProvider); }
  QString log() {
    return live_.container().read(varnel::app::agentProvider)->state().activityLog.join(u" / "_s);
  }
  qsizetype planningRequests() const { return cloud_.requestsTo(FakeOlvekCloud::kChatPath).size(); }
  QString planningRequest(qsizetype index) const {
    return QString::fromUtf8(cloud_.requestsTo(FakeOlvekCloud::kChatPath).at(index).body);
  }

  QTemporaryDir home_;
  FakeHttpServer pages_;
  FakeOlvekCloud cloud_;
  varnel::services::OlvekCloudOriginOverride origin_{cloud_.origin()};
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  LiveBrowserPage live_{home_.path(), pages_.url(u"/feed"_s)};
};

TEST_F(AgentTaskToolsTest, APlannedScrollMovesThePageAndItsResultReachesTheNextStep) {
  cloud_.setChatEvents(
      plannerReply({{"action", "scroll"}, {"description", "Scroll down"}, {"direction", "down"}}));
  live_.page().startAgentTask(u"Scroll down this page"_s, QString());
  ASSERT_TRUE(QTest::qWaitFor([this] { return planningRequests() == 1; }, 20000)) << log().toStdString();
  cloud_.setChatEvents(plannerReply(done("Scrolled.")));
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return agent().state().currentTask && !agent().state().isRunning; }, 30000))
      << log().toStdString();

  EXPECT_TRUE(log().contains(u"Completed: Scroll movement verified from 0 to 700 pixels."_s))
      << log().toStdString();
  ASSERT_EQ(planningRequests(), 2) << log().toStdString();
  EXPECT_TRUE(planningRequest(1).contains(u"Scroll movement verified from 0 to 700 pixels."_s));
  EXPECT_TRUE(agent().state().completedSuccessfully) << log().toStdString();
  const std::optional<QString> position =
      runTask(live_.page().evaluateJsOnTab(live_.active().tabId, u"JSON.stringify(window.scrollY)"_s));
  EXPECT_EQ(position.value_or(QString()).remove(u'"'), u"700"_s);
}

TEST_F(AgentTaskToolsTest, AStopWhileAToolWaitsEndsItWithTaskStopped) {
  // The planner never answers, so the task stays running on its first observation.
  cloud_.setChatDelay(std::chrono::minutes(2));
  cloud_.setChatEvents(plannerReply(done("Never.")));
  live_.page().startAgentTask(u"Wait for the later button"_s, QString());
  ASSERT_TRUE(QTest::qWaitFor([this] { return planningRequests() == 1; }, 20000)) << log().toStdString();

  varnel::AgentAction wait;
  wait.type = varnel::AgentActionType::waitForElement;
  // The observation lists no disabled control, so the page waits for it until the timeout.
  wait.arguments = {{u"elementId"_s, u"p0"_s}, {u"timeoutMs"_s, u"20000"_s}};
  QTimer::singleShot(600, [this] { agent().stopTask(); });
  QElapsedTimer clock;
  clock.start();
  try {
    runTask(live_.page().agentTools().executeBrowserTool(wait, live_.active()));
    ADD_FAILURE() << "the wait outlived the task";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), u"Task stopped."_s);
  }
  EXPECT_LT(clock.elapsed(), 5000);
}

}  // namespace
}  // namespace test
