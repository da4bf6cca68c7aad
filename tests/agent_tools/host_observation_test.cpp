/*
 * Checks what an agent task is told about the browser around it: tabs, downloads and saved
 * automations. The fixture opens four tabs and selects two as context, then each test changes the
 * sharing switches, the host's flags or the task's privacy and reads the observation again. Both
 * the privacy setting and the host's own page sharing narrow the answer, and a private or research
 * task gets less than a regular one.
 */
#include "agent_tools_fixture.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/browser_automation_store.h"

namespace test {
namespace {

using foundation::Json;

class HostObservationTest : public AgentToolsTest {
 protected:
  void SetUp() override {
    AgentToolsTest::SetUp();
    tabs_ = container_.read(varnel::browser::tabManagerProvider);
    // The third field of the tab request is its privacy; the fourth stays false for the four tabs.
    const auto open = [this](const QString& url, bool isPrivate) {
      return runTask(tabs_->createTab({url, QStringLiteral("Tab"), isPrivate, false}));
    };
    task_ = open(QStringLiteral("https://task.test/"), false);
    selected_ = open(QStringLiteral("https://selected.test/"), false);
    other_ = open(QStringLiteral("https://other.test/"), false);
    private_ = open(QStringLiteral("https://private.test/"), true);
    // One regular and one private tab are selected, while other_ stays unselected. A leak of
    // either kind then shows up as an extra id in the list.
    tabs_->toggleContextTab(selected_, true);
    tabs_->toggleContextTab(private_, true);
  }

  void share(bool browsing) {
    const auto privacy = container_.read(varnel::app::privacySettingsProvider);
    // The settings have to be loaded before their state is copied, or the update would start from
    // a state that is not ready.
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
    // Only the id and the privacy differ between the two kinds of task; the address is the same
    // for both.
    BrowserTab task = tab(isPrivate ? private_ : task_, QStringLiteral("https://task.test/"), isPrivate);
    return runAdvancing(tools_->agentHostObservation(task));
  }

  // Saves 25 form profiles holding a value, a watch that has seen nothing yet and a reminder.
  void saveAutomations() {
    const auto store = container_.read(varnel::services::browserAutomationStoreProvider);
    // Five more than the 20 names an observation lists, so the cut can be seen.
    for (int i = 0; i < 25; ++i) {
      varnel::services::AutomationProfile profile;
      profile.id = QStringLiteral("p%1").arg(i);
      profile.name = QStringLiteral("Profile %1").arg(i);
      // The value and the selector below are marked with "secret" texts that the test searches for
      // in the finished observation.
      profile.fields = {{QStringLiteral("city"), QStringLiteral("Secret City")}};
      runTask(store->saveProfile(profile));
    }
    varnel::services::AutomationWatch watch;
    watch.id = QStringLiteral("w1");
    watch.name = QStringLiteral("Phone price");
    watch.url = QStringLiteral("https://shop.test/phone");
    watch.selector = QStringLiteral("#secret-selector");
    runTask(store->saveWatch(watch));
    varnel::services::AutomationReminder reminder;
    reminder.id = QStringLiteral("r1");
    reminder.title = QStringLiteral("Call back");
    reminder.dueAt = foundation::Time::fromMillisecondsSinceEpoch(1'800'000'000'000, true);
    runTask(store->saveReminder(reminder));
  }

  // Keeps the order in which the observation holds its keys, so a comparison checks order as well
  // as presence.
  static QStringList keysOf(const Json& observation) {
    QStringList keys;
    for (const auto& [key, value] : observation.items()) keys.append(QString::fromStdString(key));
    return keys;
  }

  varnel::browser::TabManagerPtr tabs_;
  QString task_, selected_, other_, private_;
};

TEST_F(HostObservationTest, TabsFollowTheSharingSwitchesAndTheUsersSelection) {
  share(true);
  const Json shared = observe();
  EXPECT_TRUE(shared.at("currentTime").get<std::string>().ends_with("Z"));
  // other_ is open but not selected, and private_ is selected but private: neither reaches a
  // regular task.
  EXPECT_EQ(tabIds(shared), (QStringList{task_, selected_}));
  EXPECT_TRUE(shared.contains("downloads"));

  share(false);
  const Json narrow = observe();
  EXPECT_EQ(tabIds(narrow), QStringList{task_});
  EXPECT_FALSE(narrow.contains("downloads"));

  // Browsing is still unshared here. With page sharing off too, even the task's own tab goes.
  host_.sharePageContext = false;
  EXPECT_TRUE(observe().at("tabs").empty());
}

TEST_F(HostObservationTest, AResearchRunSeesOnlyItsOwnTab) {
  share(true);
  host_.researchOnly = true;
  // selected_ is still a context tab and browsing is shared, so it is the research flag alone that
  // removes it and the downloads.
  const Json observation = observe();
  EXPECT_EQ(tabIds(observation), QStringList{task_});
  EXPECT_FALSE(observation.contains("downloads"));
}

TEST_F(HostObservationTest, APrivateTaskSeesGrantedPrivateTabsAndPrivateDownloadsOnly) {
  share(true);
  const auto downloads = container_.read(varnel::services::downloadProvider);
  const QString folder = path(QStringLiteral("Downloads"));
  // Both files go to the same folder and differ in the private flag, so the filter cannot rest on
  // the location.
  runTask(downloads->saveBlobBytes("regular", folder, QStringLiteral("regular.txt"), false, std::nullopt));
  runTask(downloads->saveBlobBytes("private", folder, QStringLiteral("private.txt"), true, std::nullopt));
  EXPECT_TRUE(observe(true).at("tabs").empty());  // not granted yet
  // Being selected as context was not enough for the private tab, not even for the task that runs
  // in it; the host has to grant it.
  host_.grantedPrivateTabs = {private_};
  const Json observation = observe(true);
  EXPECT_EQ(tabIds(observation), QStringList{private_});
  ASSERT_EQ(observation.at("downloads").size(), 1u);
  EXPECT_EQ(observation.at("downloads").at(0).at("name"), "private.txt");
  EXPECT_EQ(observation.at("downloads").at(0).at("status"), "completed");
  EXPECT_FALSE(observation.at("downloads").at(0).contains("path"));
}

TEST_F(HostObservationTest, AutomationsAreSummarisedByNameForARegularTaskThatSharesBrowsing) {
  saveAutomations();
  share(true);
  const Json observation = observe();
  // Kinds with nothing saved, such as drafts and snippets, still appear as keys. The expected
  // order is not alphabetical, so the order of insertion has to survive.
  EXPECT_EQ(keysOf(observation),
            (QStringList{"currentTime", "tabs", "downloads", "profiles", "drafts", "snippets", "workflows",
                         "watches", "reminders", "researchTasks", "handoffs"}));
  ASSERT_EQ(observation.at("profiles").size(), 20u);
  EXPECT_EQ(observation.at("profiles").at(0), "Profile 0");
  // Compares the whole object, so an added field such as the address or the selector would fail
  // here. The value is null because the watch has seen nothing yet.
  EXPECT_EQ(observation.at("watches").at(0),
            (Json{{"name", "Phone price"}, {"status", "scheduled"}, {"value", nullptr}}));
  EXPECT_EQ(observation.at("reminders").at(0).at("title"), "Call back");
  // Searching the dumped text finds a leaked value at any depth, under whatever key.
  const std::string dumped = observation.dump();
  EXPECT_EQ(dumped.find("Secret City"), std::string::npos);
  EXPECT_EQ(dumped.find("secret-selector"), std::string::npos);

  // One condition is changed at a time. The research flag is reset before sharing is turned off,
  // so the last check depends on sharing alone.
  EXPECT_FALSE(observe(true).contains("profiles")) << "a private task";
  host_.researchOnly = true;
  EXPECT_FALSE(observe().contains("profiles")) << "a research run";
  host_.researchOnly = false;
  share(false);
  EXPECT_FALSE(observe().contains("profiles")) << "browsing context not shared";
}

TEST_F(HostObservationTest, SharingTurnedOffWhileTheStoreLoadsKeepsOnlyTheDownloads) {
  share(true);
  // Stops the observation halfway, while it waits for the store, so that the setting can change
  // under it.
  app_.held.holdNext();
  // A QCoro task starts running when it is called, so it has reached the hold before it is awaited
  // below.
  QCoro::Task<Json> observing =
      tools_->agentHostObservation(tab(task_, QStringLiteral("https://task.test/")));
  ASSERT_TRUE(app_.held.isHolding());
  // The setting has to be read again after the load: a single reading at the start would still
  // list the profiles.
  share(false);
  app_.held.release();
  const Json observation = runAdvancing(std::move(observing));
  EXPECT_TRUE(observation.contains("downloads"));
  EXPECT_FALSE(observation.contains("profiles"));
}

}  // namespace
}  // namespace test
