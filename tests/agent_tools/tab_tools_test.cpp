/*
 * Runs the agent's tab tools against the real tab manager and checks both the sentence each
 * returns and the state it leaves. Tidying, grouping and switching change the manager's tabs,
 * while going back acts through the fake host, which records its calls as events. Reading aloud
 * passes page text to a speech engine, and translation passes a question to the tab's AI
 * conversation. A tool takes the task's tab as a snapshot, so the tests take a fresh one when the
 * manager has changed.
 */
#include "agent_tools_fixture.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/tab_manager.h"

namespace test {
namespace {

using varnel::AgentActionType;

class TabToolsTest : public AgentToolsTest {
 protected:
  void SetUp() override {
    AgentToolsTest::SetUp();
    tabs_ = container_.read(varnel::browser::tabManagerProvider);
  }

  // The title is built from the address, which lets a test predict the sentence that names the
  // tab.
  QString open(const QString& url, bool isPrivate = false) {
    return runTask(tabs_->createTab({url, QStringLiteral("Title of ") + url, isPrivate, false}));
  }
  // Returns a copy of the tab as it is now; later changes in the manager do not reach it. The id
  // must belong to an open tab, since its index is used directly.
  BrowserTab snapshot(const QString& id) const { return tabs_->state().tabs.at(tabs_->state().indexOf(id)); }
  QStringList urls() const {
    QStringList list;
    for (const BrowserTab& tab : tabs_->state().tabs) list.append(tab.url);
    return list;
  }

  varnel::browser::TabManagerPtr tabs_;
};

TEST_F(TabToolsTest, DuplicatesCloseButFirstOccurrencesStay) {
  const QString page = QStringLiteral("https://a.test/page");
  const QString task = open(QStringLiteral("https://task.test/"));
  open(page);
  // Only this tab's id is kept, to check below that the later copy is the one whose view goes.
  const QString second = open(page);
  open(QStringLiteral("https://task.test/"));  // the task tab's address: closed
  open(QStringLiteral("varnel://home"));
  open(page, true);  // another privacy: left alone

  // Six tabs are open. The second regular copy of the page and the second task address go, which
  // makes two; the private copy has no regular twin to count against.
  EXPECT_EQ(run(AgentActionType::organizeTabs, {{QStringLiteral("strategy"), QStringLiteral("duplicates")}},
                snapshot(task)),
            QStringLiteral("Closed 2 duplicate tabs."));
  // The four tabs left keep their order, with the private page last.
  EXPECT_EQ(urls(),
            (QStringList{QStringLiteral("https://task.test/"), page, QStringLiteral("varnel://home"), page}));
  // Closing a tab must also release its web view, which the host records under the tab's id.
  EXPECT_TRUE(host_.events.contains(QStringLiteral("dispose:") + second));
}

// Groups are named by the host as the address field shows it: a leading "www." goes and a look-alike name
// reads in its xn-- form.
TEST_F(TabToolsTest, GroupingMakesOneGroupPerHostEachRun) {
  const QString task = open(QStringLiteral("https://www.a.test/1"));
  open(QStringLiteral("https://a.test/2"));
  open(QStringLiteral("http://www.xn--btwarden-tkb.com:8796/demo"));
  // Neither this internal page nor the private tab below gets a group, so five tabs make two
  // groups.
  open(QStringLiteral("varnel://home"));
  open(QStringLiteral("https://b.test/"), true);
  EXPECT_EQ(run(AgentActionType::organizeTabs, {}, snapshot(task)),
            QStringLiteral("Organized tabs into 2 website groups."));
  QStringList names;
  for (const varnel::TabGroup& group : tabs_->state().groups) names.append(group.name);
  EXPECT_EQ(names, (QStringList{QStringLiteral("a.test"), QStringLiteral("xn--btwarden-tkb.com")}));
  EXPECT_EQ(snapshot(task).groupId, tabs_->state().groups.first().id);
  // Groups from an earlier run are not reused: the second run adds its own two, and 2 + 2 makes 4.
  run(AgentActionType::organizeTabs, {}, snapshot(task));
  EXPECT_EQ(tabs_->state().groups.size(), 4);
}

TEST_F(TabToolsTest, SwitchingGoesOnlyToAShareableTab) {
  const QString task = open(QStringLiteral("https://task.test/"));
  const QString regular = open(QStringLiteral("https://b.test/"));
  const QString hidden = open(QStringLiteral("https://c.test/"), true);
  const auto switchTo = [&](const QString& id) {
    return run(AgentActionType::switchTab, {{QStringLiteral("tabId"), id}}, snapshot(task));
  };
  // A private tab, an unknown id and sharing turned off get the same refusal, so the answer does
  // not reveal which of them it was.
  const QString refused = QStringLiteral("Select an available tab in this browsing session.");
  EXPECT_EQ(failure(AgentActionType::switchTab, {{QStringLiteral("tabId"), hidden}}, snapshot(task)),
            refused);
  EXPECT_EQ(failure(AgentActionType::switchTab, {{QStringLiteral("tabId"), QStringLiteral("gone")}},
                    snapshot(task)),
            refused);
  // The same regular tab is refused here and accepted below, so the switch alone makes the
  // difference.
  host_.sharePageContext = false;
  EXPECT_EQ(failure(AgentActionType::switchTab, {{QStringLiteral("tabId"), regular}}, snapshot(task)),
            refused);
  host_.sharePageContext = true;
  EXPECT_EQ(switchTo(regular), QStringLiteral("Switched to Title of https://b.test/."));
  // Switching moves two things together: the tab the task works in and the tab the user sees.
  EXPECT_EQ(host_.taskTabId, regular);
  EXPECT_EQ(tabs_->state().activeTabId, regular);
  EXPECT_EQ(switchTo(task), QStringLiteral("Switched to Title of https://task.test/."));
}

TEST_F(TabToolsTest, BackNeedsALiveViewWithHistory) {
  BrowserTab task = tab(QStringLiteral("t1"));
  EXPECT_EQ(failure(AgentActionType::back, {}, task), QStringLiteral("No previous page is available."));
  // The history flag alone is not enough. Without a live view there is nothing to go back in, and
  // the refusal is the same.
  task.canGoBack = true;
  host_.liveViews.clear();
  EXPECT_EQ(failure(AgentActionType::back, {}, task), QStringLiteral("No previous page is available."));
  host_.liveViews = {QStringLiteral("t1")};
  EXPECT_EQ(run(AgentActionType::back, {}, task), QStringLiteral("Returned to the previous page."));
  // The wait has to follow the step back, so that the tool answers only after the page has been
  // given time to load.
  EXPECT_EQ(host_.events, (QStringList{QStringLiteral("back:t1"), QStringLiteral("wait:t1")}));
}

class ReadAloudTest : public TabToolsTest {
 protected:
  void SetUp() override {
    TabToolsTest::SetUp();
    // Picks the device voice, which needs no consent, so that the reading reaches the fake engine.
    app_.prefs.setRaw(QStringLiteral("voice.engine"), "device");
    host_.evaluator = [](const QString&, const QString&) {
      return QStringLiteral(R"({"success":true,"text":"A page to read."})");
    };
  }
};

// Starting again while this page is read must read it anew, not just stop the reading.
TEST_F(ReadAloudTest, StartWhileThePageIsReadRestartsTheReading) {
  const QString started = QStringLiteral("Page reading started. Use stop reading to stop playback.");
  EXPECT_EQ(run(AgentActionType::readAloud), started);
  EXPECT_EQ(engine_->spoken(), QStringList{QStringLiteral("A page to read.")});
  // Resuming does not continue from where the voice was; the page text is spoken again from the
  // beginning, hence the second entry below.
  EXPECT_EQ(run(AgentActionType::readAloud, {{QStringLiteral("operation"), QStringLiteral("resume")}}),
            started);
  EXPECT_EQ(engine_->spoken().size(), 2);
  EXPECT_TRUE(speech_->state().speaking);
  // Pausing stops the speech entirely, which is why the answer says that resuming restarts it.
  EXPECT_EQ(run(AgentActionType::readAloud, {{QStringLiteral("operation"), QStringLiteral("pause")}}),
            QStringLiteral("Reading paused. Resume restarts the page reading."));
  EXPECT_FALSE(speech_->state().speaking);
}

TEST_F(ReadAloudTest, ACloudVoiceAsksForConsentAndReportsItsError) {
  // Replaces the device voice chosen in SetUp, as only a cloud voice leads to the question of
  // consent.
  app_.prefs.setRaw(QStringLiteral("voice.engine"), "sarvam");
  host_.consent = false;
  EXPECT_EQ(failure(AgentActionType::readAloud), QStringLiteral("Cloud page reading was cancelled."));
  // With consent given the run gets further and fails on the speech service's own error, which the
  // tool must pass on rather than report a started reading.
  host_.consent = true;
  EXPECT_EQ(failure(AgentActionType::readAloud),
            QString::fromLatin1(varnel::services::TtsService::kCloudVoiceOnly));
  // Text made of spaces alone counts as no text. Consent is still given, so the refusal comes from
  // the page's content.
  host_.evaluator = [](const QString&, const QString&) {
    return QStringLiteral(R"({"success":true,"text":"  "})");
  };
  EXPECT_EQ(failure(AgentActionType::readAloud), QStringLiteral("The page has no readable text."));
}

TEST_F(TabToolsTest, TranslationAsksInTheTabsConversationAndReportsItsError) {
  const QString question = QStringLiteral("Translate the visible text of this page into Hindi.");
  EXPECT_EQ(run(AgentActionType::translatePage, {{QStringLiteral("language"), QStringLiteral("Hindi")}}),
            QStringLiteral("Page translation is available in the AI conversation."));
  // The tool returns only a pointer to the conversation; the request itself goes to the host as a
  // question for the task's tab.
  EXPECT_EQ(host_.events.last(), QStringLiteral("ask:t1:") + question);

  const auto conversations = container_.read(varnel::app::tabAiProvider);
  // Plays the AI's part: the request is opened and at once finished with an error. The finish
  // carries the id that beginRequest returned, which ties the error to this request.
  host_.onAsk = [&](const QString& tabId) {
    const int request = conversations->beginRequest(tabId, question);
    conversations->finish(tabId, {.error = QStringLiteral("AI is busy. Try again."), .requestId = request});
  };
  // The question was asked, yet the tool has to fail with the conversation's error instead of
  // announcing a translation.
  EXPECT_EQ(failure(AgentActionType::translatePage, {{QStringLiteral("language"), QStringLiteral("Hindi")}}),
            QStringLiteral("AI is busy. Try again."));

  const auto privacy = container_.read(varnel::app::privacySettingsProvider);
  // The settings must be loaded before the state is copied and changed.
  runTask(privacy->ready());
  varnel::PrivacySettingsChanges off;
  off.cloudAiEnabled = false;
  runTask(privacy->update(privacy->state().copyWith(off)));
  // Forgets the questions asked above, so that the empty list at the end proves the setting is
  // checked before anything is asked.
  host_.events.clear();
  EXPECT_EQ(failure(AgentActionType::translatePage, {{QStringLiteral("language"), QStringLiteral("Hindi")}}),
            QStringLiteral("Enable AI and page context to translate the page."));
  EXPECT_TRUE(host_.events.isEmpty());
}

}  // namespace
}  // namespace test
