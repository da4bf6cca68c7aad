/*
 * Drives the ways into the page's assistant. Requests made through handoffs().assistant end either
 * in the side panel, whose open flag is kept in the UI chrome state, or, in a window narrower than
 * 900 pixels, in one bottom sheet that BrowserAssistant tracks with mobileAiOpen(). The tests
 * start a page at a chosen width, make a request and read the chrome state, the assistant's draft
 * and the widgets under the page's window. A sheet closes asynchronously, so the tests wait for
 * mobileAiOpen() to turn false before they check what closing left behind.
 */
#include "browser_page_fixture.h"
#include "event_wait.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
#include "varnel/browser/widgets/assistant/assistant_composer.h"
#include "varnel/browser/widgets/assistant/assistant_panel_header.h"
#include "varnel/browser/widgets/assistant/assistant_permission_host.h"
#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"
#include "varnel_design/kit/sheet_overlay.h"

namespace test {

namespace {

using varnel::design::BottomSheet;

class AssistantEntryTest : public BrowserPageTest {
 protected:
  varnel::app::UiChromeNotifier& chrome() { return *container_.read(varnel::app::uiChromeProvider); }
  varnel::browser::BrowserAssistant& assistant() { return page_->assistant(); }
  // Counts the sheets that exist in the window's object tree, so a dismissed sheet still counts
  // until its deferred deletion has run.
  int sheets() { return static_cast<int>(page_->window()->findChildren<BottomSheet*>().size()); }
};

TEST_F(AssistantEntryTest, NineHundredPixelsOpenThePanelAndNarrowerWindowsOneSheet) {
  auto& wide = start(std::nullopt, 900);
  wide.handoffs().assistant->openAi();
  EXPECT_TRUE(chrome().state().aiPanelOpen);
  wide.handoffs().assistant->openAi();
  EXPECT_TRUE(chrome().state().aiPanelOpen) << "an open panel stays open";
  EXPECT_EQ(sheets(), 0);

  // The panel left open by the wide half is closed first; otherwise the last check could not show
  // that the narrow requests left it alone. 899 is one pixel below the width that opened the
  // panel.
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
  // The version rises with each request even when the text is the same, so two identical drafts
  // give version 2.
  EXPECT_EQ(assistant().draftVersion(), 2);
  ASSERT_EQ(sheets(), 1);
  page_->window()->findChild<BottomSheet*>()->dismiss();
  EXPECT_TRUE(QTest::qWaitFor([this] { return !assistant().mobileAiOpen(); }, test::kEventWaitMs));
  EXPECT_EQ(assistant().draft(), std::nullopt);
  // Runs the deletions that are still pending, so the count of zero does not depend on how far the
  // wait above got.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(sheets(), 0);
}

TEST_F(AssistantEntryTest, TheSheetHoldsThePanelOfTheActiveTabAndItsCloseButtonClosesIt) {
  auto& page = start(std::nullopt, 640);
  const QString first = active().tabId;
  auto conversations = container_.read(varnel::app::tabAiProvider);
  // beginRequest returns the number that appendAnswer and finish need to name the same exchange.
  // The question and its answer make the two message widgets expected below.
  const int request = conversations->beginRequest(first, QStringLiteral("Hello"));
  conversations->appendAnswer(first, QStringLiteral("Hi"), request);
  conversations->finish(first, {.requestId = request});
  page.handoffs().assistant->openAiDraft(QStringLiteral("Explain this error"));
  ASSERT_EQ(sheets(), 1);
  auto* panel = page_->window()->findChild<BottomSheet*>()->findChild<varnel::browser::AIPanelV2*>();
  ASSERT_TRUE(panel);
  panel->refreshNow();
  EXPECT_TRUE(panel->inputs().isSheet);
  EXPECT_EQ(panel->inputs().conversationTabId, first);
  EXPECT_EQ(panel->messageWidgets().size(), 2);
  EXPECT_EQ(panel->composer()->text(), QStringLiteral("Explain this error"));

  // The sheet stays open while the active tab changes, and the same panel must follow it: the new
  // tab has no messages, and the draft opened over the first tab must not show up in its composer.
  const QString second = newTab();
  FakeWebviewHosts::settle();
  panel->refreshNow();
  EXPECT_EQ(panel->inputs().conversationTabId, second);
  EXPECT_TRUE(panel->messageWidgets().isEmpty());
  EXPECT_TRUE(panel->composer()->text().isEmpty());

  panel->callbacks().close();
  EXPECT_TRUE(QTest::qWaitFor([this] { return !assistant().mobileAiOpen(); }, test::kEventWaitMs));
}

// The narrow window's sheet shows the agent's prompts for its conversation as the side panel does, has
// one handle (the panel's, which drags the sheet), and closing it answers a pending prompt no.
TEST_F(AssistantEntryTest, TheSheetShowsTheAgentsPromptForItsTabAndClosingItDenies) {
  auto& page = start(std::nullopt, 640);
  const QString tab = active().tabId;
  page.handoffs().assistant->openAi();
  auto* sheet = page_->window()->findChild<BottomSheet*>();
  ASSERT_TRUE(sheet);
  FakeWebviewHosts::settle();
  auto* host = sheet->findChild<varnel::browser::AssistantPermissionHost*>();
  ASSERT_TRUE(host);
  // The sheet holds the permission host and the host holds the panel, which is how a prompt can
  // appear over the conversation. The cast gives null if the host wraps anything else.
  auto* panel = qobject_cast<varnel::browser::AIPanelV2*>(host->child());
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->inputs().isSheet);

  // Hidden handles are left out, so the count is of what a user can see and grab.
  int handles = 0;
  for (const QWidget* widget : sheet->findChildren<QWidget*>()) {
    const QString name = widget->objectName();
    if (name.contains(QStringLiteral("drag-handle")) && widget->isVisible()) ++handles;
  }
  EXPECT_EQ(handles, 1);

  auto controller = container_.read(varnel::browser::assistantPermissionProvider);
  // Prompts carry the id of the tab they were raised for. This id matches no open conversation, so
  // the host shows nothing until the second prompt, raised for the active tab.
  const auto elsewhere = clickPrompt(QStringLiteral("another-tab"));
  auto unanswered = controller->request(elsewhere);
  EXPECT_EQ(host->sheet(), nullptr) << "another tab's prompt is not shown over this conversation";
  const auto asked = clickPrompt(tab);
  auto answer = controller->request(asked);
  ASSERT_NE(host->sheet(), nullptr);

  // Dragging the panel's handle down past a third of the sheet closes it.
  QWidget* handle = panel->header()->dragHandle();
  ASSERT_TRUE(handle);
  QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 5));
  // The event names no button as its cause but the left one as held, which is how Qt reports a
  // drag. Going from y 5 to y 600 is 595 pixels, more than a third of any sheet lower than 1785
  // pixels.
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 600), handle->mapToGlobal(QPointF(10, 600)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(handle, &move);
  QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, 600));
  EXPECT_TRUE(QTest::qWaitFor([this] { return !assistant().mobileAiOpen(); }, test::kEventWaitMs));
  ASSERT_TRUE(asked->isAnswered());
  // Read only after isAnswered() is asserted, because waiting on an unanswered prompt would not
  // return. False is the denial.
  EXPECT_FALSE(runTask(asked->answer()));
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

  // The research command and a question behind "ask:" (the list's "Ask OLVEK" row) open the assistant;
  // nothing is searched in the tab.
  for (const QString& command :
       {QStringLiteral("research solar panels"), QStringLiteral("ask: what is this")}) {
    // The first command leaves the panel open. Without closing it, the second command would pass
    // the check below even if it did nothing.
    if (chrome().state().aiPanelOpen) chrome().toggleAi();
    runTask(page.submit(command));
    EXPECT_TRUE(chrome().state().aiPanelOpen) << command.toStdString();
    EXPECT_TRUE(active().url.isEmpty() || active().url.startsWith(QStringLiteral("varnel://")))
        << "no search page was loaded: " << active().url.toStdString();
  }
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
  // The request is never finished here, so the answer must be readable while it is still in
  // progress. Index 0 is the question and index 1 the answer.
  const auto messages = assistant().panelCallbacks(tab, {}).readMessages();
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[1].content, QStringLiteral("Hi"));
}

}  // namespace

}  // namespace test
