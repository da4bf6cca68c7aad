#include "agent_tools_fixture.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/tab_manager.h"

namespace test {
namespace {

using foundation::Json;

class HostObservationTest : public AgentToolsTest {
 protected:
  void SetUp() override {
    AgentToolsTest::SetUp();
    tabs_ = container_.read(varnel::browser::tabManagerProvider);
    const auto open = [this](const QString& url, bool isPrivate) {
      return runTask(tabs_->createTab({url, QStringLiteral("Tab"), isPrivate, false}));
    };
    task_ = open(QStringLiteral("https://task.test/"), false);
    selected_ = open(QStringLiteral("https://selected.test/"), false);
    other_ = open(QStringLiteral("https://other.test/"), false);
    private_ = open(QStringLiteral("https://private.test/"), true);
    tabs_->toggleContextTab(selected_, true);
    tabs_->toggleContextTab(private_, true);
  }

  void share(bool browsing) {
    const auto privacy = container_.read(varnel::app::privacySettingsProvider);
    runTask(privacy->ready());
    varnel::PrivacySettingsChanges changes;
    changes.shareBrowsingContext = browsing;
    runTask(privacy->update(privacy->state().copyWith(changes)));
  }

  QStringList tabIds(const Json& observation) const {
    QStringList ids;
    for (const Json& tab : observation.at("tabs"))
      ids.append(QString::fromStdString(tab.at("id").get<std::string>()));
    return ids;
  }

  Json observe(bool isPrivate = false) {
    BrowserTab task = tab(isPrivate ? private_ : task_, QStringLiteral("https://task.test/"), isPrivate);
    return runAdvancing(tools_->agentHostObservation(task));
  }

  varnel::browser::TabManagerPtr tabs_;
  QString task_, selected_, other_, private_;
};

TEST_F(HostObservationTest, TabsFollowTheSharingSwitchesAndTheUsersSelection) {
  share(true);
  const Json shared = observe();
  EXPECT_TRUE(shared.at("currentTime").get<std::string>().ends_with("Z"));
  EXPECT_EQ(tabIds(shared), (QStringList{task_, selected_}));
  EXPECT_TRUE(shared.contains("downloads"));

  share(false);
  const Json narrow = observe();
  EXPECT_EQ(tabIds(narrow), QStringList{task_});
  EXPECT_FALSE(narrow.contains("downloads"));

  host_.sharePageContext = false;
  EXPECT_TRUE(observe().at("tabs").empty());
}

TEST_F(HostObservationTest, AResearchRunSeesOnlyItsOwnTab) {
  share(true);
  host_.researchOnly = true;
  const Json observation = observe();
  EXPECT_EQ(tabIds(observation), QStringList{task_});
  EXPECT_FALSE(observation.contains("downloads"));
}

TEST_F(HostObservationTest, APrivateTaskSeesGrantedPrivateTabsAndPrivateDownloadsOnly) {
  share(true);
  const auto downloads = container_.read(varnel::services::downloadProvider);
  const QString folder = path(QStringLiteral("Downloads"));
  runTask(downloads->saveBlobBytes("regular", folder, QStringLiteral("regular.txt"), false, std::nullopt));
  runTask(downloads->saveBlobBytes("private", folder, QStringLiteral("private.txt"), true, std::nullopt));
  EXPECT_TRUE(observe(true).at("tabs").empty());  // not granted yet
  host_.grantedPrivateTabs = {private_};
  const Json observation = observe(true);
  EXPECT_EQ(tabIds(observation), QStringList{private_});
  ASSERT_EQ(observation.at("downloads").size(), 1u);
  EXPECT_EQ(observation.at("downloads").at(0).at("name"), "private.txt");
  EXPECT_EQ(observation.at("downloads").at(0).at("status"), "completed");
  EXPECT_FALSE(observation.at("downloads").at(0).contains("path"));
}

}  // namespace
}  // namespace test
