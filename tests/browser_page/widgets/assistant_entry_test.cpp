#include "browser_page_fixture.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/page/assistant_transcript.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel_design/kit/sheet_overlay.h"

namespace test {

namespace {

using varnel::design::BottomSheet;

class AssistantEntryTest : public BrowserPageTest {
 protected:
  varnel::app::UiChromeNotifier& chrome() { return *container_.read(varnel::app::uiChromeProvider); }
  varnel::browser::BrowserAssistant& assistant() { return page_->assistant(); }
  int sheets() { return static_cast<int>(page_->window()->findChildren<BottomSheet*>().size()); }
};

TEST_F(AssistantEntryTest, NineHundredPixelsOpenThePanelAndNarrowerWindowsOneSheet) {
  auto& wide = start(std::nullopt, 900);
  wide.handoffs().assistant->openAi();
  EXPECT_TRUE(chrome().state().aiPanelOpen);
  wide.handoffs().assistant->openAi();
  EXPECT_TRUE(chrome().state().aiPanelOpen) << "an open panel stays open";
  EXPECT_EQ(sheets(), 0);

  chrome().toggleAi();
  page_->resize(899, 700);
  page_->handoffs().assistant->openAi();
  page_->handoffs().assistant->openAi();
  EXPECT_TRUE(assistant().mobileAiOpen());
  EXPECT_EQ(sheets(), 1);
  EXPECT_FALSE(chrome().state().aiPanelOpen);
}

TEST_F(AssistantEntryTest, ClosingTheSheetDropsTheUnusedDraft) {
  auto& page = start(std::nullopt, 640);
  page.handoffs().assistant->openAiDraft(QStringLiteral("Explain this error"));
  page.handoffs().assistant->openAiDraft(QStringLiteral("Explain this error"));
  EXPECT_EQ(assistant().draft(), QStringLiteral("Explain this error"));
  EXPECT_EQ(assistant().draftVersion(), 2);
  ASSERT_EQ(sheets(), 1);
  page_->window()->findChild<BottomSheet*>()->dismiss();
  EXPECT_TRUE(QTest::qWaitFor([this] { return !assistant().mobileAiOpen(); }, 3000));
  EXPECT_EQ(assistant().draft(), std::nullopt);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(sheets(), 0);
}

TEST_F(AssistantEntryTest, SwitchingTabsClearsTheDraft) {
  auto& page = start(std::nullopt, 1280);
  page.handoffs().assistant->openAiDraft(QStringLiteral("draft"));
  newTab();
  EXPECT_EQ(assistant().draft(), std::nullopt);
}

TEST_F(AssistantEntryTest, OmniboxCommandsGoToTheirIntent) {
  auto& page = start(std::nullopt, 1280);
  runTask(page.submit(QStringLiteral("workspace")));
  EXPECT_TRUE(chrome().state().devToolsOpen);
  EXPECT_EQ(chrome().state().devToolsTabIndex, varnel::browser::BrowserAssistant::kWorkspaceTab);

  // The research command opens the assistant; nothing is searched in the tab.
  runTask(page.submit(QStringLiteral("research solar panels")));
  EXPECT_TRUE(chrome().state().aiPanelOpen);
  EXPECT_TRUE(active().url.isEmpty() || active().url.startsWith(QStringLiteral("varnel://")))
      << "no search page was loaded: " << active().url.toStdString();
}

TEST(AssistantTranscriptTest, TurnsKeepTheirFirstTimestampAndSourcesOnlyWhenThereAreSome) {
  foundation::FakeClock clock(foundation::Time::fromMicrosecondsSinceEpoch(1000));
  varnel::browser::AssistantTranscript transcript(clock);
  varnel::TabAiState conversation;
  conversation.turns = {{varnel::AiTurn::kUser, "Question", {}, {}},
                        {varnel::AiTurn::kAssistant, "Answer", {{"", "https://www.a.example/x", ""}}, {}}};
  const auto first = transcript.read("t", conversation);
  ASSERT_EQ(first.size(), 2);
  EXPECT_EQ(first[0].role, varnel::browser::AIRole::user);
  EXPECT_FALSE(first[0].sources.has_value());
  ASSERT_TRUE(first[1].sources.has_value());
  EXPECT_EQ(first[1].sources->first().domain, QStringLiteral("a.example"));

  clock.advance(std::chrono::seconds(5));
  conversation.turns.append({varnel::AiTurn::kUser, "Next", {}, {}});
  const auto second = transcript.read("t", conversation);
  EXPECT_EQ(second[1].timestamp, first[1].timestamp);
  EXPECT_EQ(second[2].timestamp - first[0].timestamp, std::chrono::seconds(5));

  conversation.turns = {{varnel::AiTurn::kAssistant, "Browser task answer", {}, {}}};
  EXPECT_NE(transcript.read("t", conversation)[0].timestamp, first[0].timestamp) << "a fresh conversation";
}

TEST_F(AssistantEntryTest, ThePanelReadsTheConversationItShowsAndTheDraft) {
  auto& page = start(std::nullopt, 1280);
  const QString tab = active().tabId;
  auto* conversations = container_.read(varnel::app::tabAiProvider).get();
  const int request = conversations->beginRequest(tab, QStringLiteral("Hello"));
  conversations->appendAnswer(tab, QStringLiteral("Hi"), request);
  page.handoffs().assistant->openAiDraft(QStringLiteral("Draft"));
  const auto inputs = assistant().panelInputs(false, 380);
  EXPECT_EQ(inputs.conversationTabId, tab);
  EXPECT_EQ(inputs.reviewedDraft, QStringLiteral("Draft"));
  EXPECT_EQ(inputs.reviewedDraftVersion, 1);
  const auto messages = assistant().panelCallbacks(tab, {}).readMessages();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[1].content, QStringLiteral("Hi"));
}

}  // namespace

}  // namespace test
