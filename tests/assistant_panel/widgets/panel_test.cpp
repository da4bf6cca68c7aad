/*
 * Checks the assistant panel from the outside: what it shows and what it asks its host to do.
 * Input arrives as composer text, menu choices, clicks and keys, or as changes to the conversation
 * in `ai`, the tab manager, the guest manager and `inputs`. Requests that leave the panel are read
 * from the fixture's lists asks, agentTasks and retries. Tests that check the panel's first look
 * put their state in place before makePanel(). After a change in a model, settle() runs before the
 * widgets that depend on it are read.
 */
#include "event_wait.h"
#include "panel_fixture.h"

#include "foundation/json.h"
#include "varnel/app/appearance_settings.h"
#include "varnel/browser/widgets/assistant/action_chip.h"
#include "varnel/browser/widgets/assistant/ai_tab_context_selector.h"
#include "varnel/browser/widgets/assistant/assistant_composer.h"
#include "varnel/browser/widgets/assistant/assistant_panel_header.h"
#include "varnel/browser/widgets/assistant/phase_indicator.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/speech_service.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/text_scale.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace varnel;
using namespace varnel::browser;

class AssistantPanelTest : public test::PanelTest {};

// The two modes report to different lists: a chat message lands in asks, an agent message in
// agentTasks. The count of asks is checked again at the end because one message reaching both
// lists would start two jobs for one send.
TEST_F(AssistantPanelTest, SendsThroughTheCallbacksAndClearsTheComposer) {
  makePanel();
  // Blanks at both ends are part of the case: the text must arrive as "what is this?" and the
  // field must be empty afterwards, or the same question could be sent twice.
  panel->composer()->setText(QStringLiteral("  what is this?  "));
  panel->sendMessage();
  ASSERT_EQ(asks, QStringList{QStringLiteral("what is this?")});
  EXPECT_TRUE(panel->composer()->text().isEmpty());

  panel->header()->openMenu();
  QMenu* menu = panel->header()->menu();
  ASSERT_TRUE(menu);
  QAction* agentItem = nullptr;
  for (QAction* action : menu->actions()) {
    // The entry is recognised by its data value rather than its visible text, so rewording the
    // menu does not break this test, while changing the value does.
    if (action->data() == QStringLiteral("agent")) agentItem = action;
  }
  ASSERT_TRUE(agentItem);
  agentItem->trigger();
  menu->close();
  EXPECT_TRUE(panel->agentMode());
  // Text passed as an argument is sent instead of the composer's content, which is empty by now,
  // and it is trimmed in the same way: " book a table " arrives without its outer blanks.
  panel->sendMessage(QStringLiteral(" book a table "));
  EXPECT_EQ(agentTasks, QStringList{QStringLiteral("book a table")});
  EXPECT_EQ(asks.size(), 1) << "agent mode sends no question";
}

// A guest's leftovers must not carry over into the account: the draft is emptied and the open tab
// selector closes. The message sent afterwards is the only entry in asks, which also shows that
// the guest's text was not sent during the change.
TEST_F(AssistantPanelTest, SigningInClearsTheDraftAndDropsTheSend) {
  makePanel();
  const auto guests = container.read(services::guestManagerProvider);
  test::runTask(guests->init());
  panel->composer()->setText(QStringLiteral("typed as a guest"));
  // The selector is opened and checked first, so that finding it closed later is an effect of the
  // sign-in and not just its starting state.
  panel->openTabContext();
  ASSERT_TRUE(panel->showsTabContext());
  test::runTask(guests->onLoginSuccess(QStringLiteral("access-token-for-test"), 3600, std::nullopt));
  settle();
  EXPECT_TRUE(panel->composer()->text().isEmpty());
  EXPECT_FALSE(panel->showsTabContext());
  panel->sendMessage(QStringLiteral("hello"));
  EXPECT_EQ(asks, QStringList{QStringLiteral("hello")}) << "the account is the draft's own again";
}

// Covers both ways the count reaches the header: messages counted before the panel exists, which
// its first look has to include, and messages counted while it is open.
TEST_F(AssistantPanelTest, HeaderCountsGuestMessagesAndShowsTheSignInCardAtTheLimit) {
  const auto guests = container.read(services::guestManagerProvider);
  test::runTask(guests->init());
  // Three counted messages leave "2 free", so the limit these checks rely on is five. A change to
  // that limit changes the expected texts here.
  for (int i = 0; i < 3; ++i) test::runTask(guests->incrementGuestMessageCount());
  makePanel();
  EXPECT_EQ(panel->header()->allowance(), QStringLiteral("2 free"));
  EXPECT_FALSE(find("assistant-sign-in-card")->isVisible());
  // Three more make six, one past the limit of five. The header has to stop at "0 free" instead of
  // showing a negative number, and the composer's field is switched off along with it.
  for (int i = 0; i < 3; ++i) test::runTask(guests->incrementGuestMessageCount());
  settle();
  EXPECT_EQ(panel->header()->allowance(), QStringLiteral("0 free"));
  EXPECT_TRUE(find("assistant-sign-in-card")->isVisible());
  EXPECT_FALSE(panel->composer()->field()->isEnabled());
}

TEST_F(AssistantPanelTest, ErrorStripRetriesTheNewestRealQuestion) {
  makePanel();
  exchange(QStringLiteral("first question"), QStringLiteral("answer"));
  // The newest question is only blanks, so repeating it would ask nothing. Retry has to pass over
  // it and go back to "first question", although that one was already answered.
  const int id = ai->beginRequest(tabId, QStringLiteral("  "));
  // The id returned by beginRequest names the request being ended. An error given here is what
  // brings up the strip with its retry button.
  ai->finish(tabId, {.error = QStringLiteral("The assistant is unavailable."), .requestId = id});
  settle();
  ASSERT_TRUE(find("assistant-error-strip")->isVisible());
  EXPECT_EQ(find<design::ElidedLabel>("assistant-error-text")->text(),
            QStringLiteral("The assistant is unavailable."));
  find<QAbstractButton>("assistant-retry")->click();
  EXPECT_EQ(retries, QStringList{QStringLiteral("first question")});
}

// The strip and its button are the same for a question and for a task, so the panel has to work
// out from the failed turn which of the two to run again. Both lists are checked, since a retry
// sent to the chat would otherwise go unnoticed.
TEST_F(AssistantPanelTest, RetryAfterAFailedAgentTaskRunsTheAgentAgain) {
  makePanel();
  const int id =
      ai->beginTaskRequest(tabId, QStringLiteral("book a table for two"), false, QStringLiteral("t1"));
  AiTaskProgress progress;
  progress.taskId = QStringLiteral("t1");
  progress.status = AiTaskStatus::failed;
  ai->updateTaskProgress(tabId, progress, id);
  // The failed task also leaves ordinary answer text behind. That text must not make the turn look
  // like a finished chat answer when retry chooses where to go.
  ai->appendAnswer(tabId, QStringLiteral("Task stopped because an action failed or was denied."), id);
  ai->finish(tabId, {.error = QStringLiteral("The task did not finish."), .requestId = id});
  settle();
  ASSERT_TRUE(find("assistant-error-strip")->isVisible());
  find<QAbstractButton>("assistant-retry")->click();
  EXPECT_EQ(agentTasks, QStringList{QStringLiteral("book a table for two")});
  EXPECT_TRUE(retries.isEmpty()) << "the chat is not asked in the task's place";
}

// After a restart the conversation comes from storage, which keeps the tasks but not the errors.
TEST_F(AssistantPanelTest, AStoredTaskKeepsItsRetryStripAfterARestart) {
  struct Case {
    AiTaskStatus status;
    bool stripShown;
  };
  // Of these three outcomes only a failure offers a retry. A completed task has nothing to repeat,
  // and a cancelled one ended without failing, so neither brings up the strip.
  for (const Case& c : {Case{AiTaskStatus::failed, true}, Case{AiTaskStatus::completed, false},
                        Case{AiTaskStatus::cancelled, false}}) {
    SCOPED_TRACE(aiTaskStatusName(c.status).toStdString());
    AiTaskProgress progress;
    progress.taskId = QStringLiteral("t1");
    progress.status = c.status;
    TabAiState before;
    before.turns = {
        AiTurn{AiTurn::kUser, QStringLiteral("book a table for two"), {}, std::nullopt},
        AiTurn{AiTurn::kAssistant, QStringLiteral("The booking page refused the date."), {}, progress}};
    // The state goes through its map and through JSON text and back, so the panel sees only what
    // survives storage. A field that toMap() or fromMap() leaves out would show up here as a
    // missing strip.
    const TabAiState stored =
        TabAiState::fromMap(foundation::parseJson(foundation::dumpJson(before.toMap())));
    // A new tab for each case keeps the conversations apart. The state is restored and the tab
    // named in the inputs before makePanel(), because the strip has to be right from the first
    // look, without an event from a running task.
    const QString tab = test::runTask(app.tabs->createTab({.url = QStringLiteral("https://example.org/")}));
    ai->restore({{tab, stored}});
    inputs.conversationTabId = tab;
    makePanel();
    ASSERT_EQ(find("assistant-error-strip")->isVisible(), c.stripShown);
    if (!c.stripShown) continue;
    // The original error text is not in the stored state, so the strip shows a fixed sentence that
    // points to the answer above it.
    EXPECT_EQ(find<design::ElidedLabel>("assistant-error-text")->text(),
              QStringLiteral("Task incomplete. See the details above."));
    find<QAbstractButton>("assistant-retry")->click();
    // Only the failed case gets this far. The loop itself does not empty agentTasks, so keep that
    // in mind for this exact comparison before adding a second case that retries.
    EXPECT_EQ(agentTasks, QStringList{QStringLiteral("book a table for two")});
    EXPECT_TRUE(retries.isEmpty()) << "the chat is not asked in the task's place";
  }
}

// Enter in the composer makes a new line whatever the last answer offers: under an answer with follow-ups
// and under a task's that only saved something, it neither sends nor presses a chip; the send button sends.
TEST_F(AssistantPanelTest, EnterInTheComposerMakesANewLineUnderAnyAnswer) {
  for (const bool savedOnly : {false, true}) {
    SCOPED_TRACE(savedOnly ? "under a saved reminder" : "under an answer with follow-ups");
    // The first round ends by sending a message, which would otherwise still be in the list when
    // the second round checks that Enter sent nothing.
    asks.clear();
    const QString tab = test::runTask(app.tabs->createTab({.url = QStringLiteral("https://example.org/")}));
    inputs.conversationTabId = tab;
    makePanel();
    const int id =
        ai->beginTaskRequest(tab, QStringLiteral("remind me to stretch"), false, QStringLiteral("t1"));
    AiTaskProgress progress;
    progress.taskId = QStringLiteral("t1");
    progress.status = AiTaskStatus::completed;
    progress.savedOnly = savedOnly;
    ai->updateTaskProgress(tab, progress, id);
    ai->appendAnswer(tab, QStringLiteral("Saved."), id);
    ai->finish(tab, {.requestId = id});
    settle();
    const auto answers = panel->findChildren<QWidget*>(QStringLiteral("assistant-answer"));
    ASSERT_FALSE(answers.isEmpty());
    // The number of chips proves that the two situations really differ: three follow-ups under the
    // ordinary result, none under one that only saved something. Without this check the keys might
    // be tried twice under the same kind of answer.
    EXPECT_EQ(answers.last()->findChildren<QAbstractButton*>(QStringLiteral("assistant-action-chip")).size(),
              savedOnly ? 0 : 3);

    QPlainTextEdit* field = panel->composer()->field();
    panel->activateWindow();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("thanks"));
    // Return falls between two typed pieces, so the expected text "thanks\nand tomorrow" shows
    // both that the line break went in and that typing continued in the same field.
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("and tomorrow"));
    settle();
    EXPECT_TRUE(asks.isEmpty());
    EXPECT_TRUE(agentTasks.isEmpty());
    EXPECT_EQ(panel->composer()->text(), QStringLiteral("thanks\nand tomorrow"));
    find<QAbstractButton>("assistant-send")->click();
    EXPECT_EQ(asks, QStringList{QStringLiteral("thanks\nand tomorrow")});
    EXPECT_TRUE(panel->composer()->text().isEmpty());
  }
}

// One button serves for sending and for stopping. The request is deliberately left unfinished, so
// the conversation stays busy until the click on that button ends it.
TEST_F(AssistantPanelTest, BusyConversationShowsThePhaseAndTheStopButton) {
  makePanel();
  const int id = ai->beginRequest(tabId, QStringLiteral("question"));
  ai->setPhase(tabId, AiPhase::readingSources, id);
  settle();
  EXPECT_TRUE(panel->phaseIndicator()->isVisible());
  EXPECT_EQ(panel->phaseIndicator()->label(), QStringLiteral("Reading relevant sources"));
  auto* send = find<QAbstractButton>("assistant-send");
  EXPECT_EQ(send->toolTip(), QStringLiteral("Stop"));
  send->click();
  settle();
  EXPECT_FALSE(ai->stateFor(tabId).isBusy());
}

TEST_F(AssistantPanelTest, FollowsTheBottomUntilTheUserScrollsUp) {
  makePanel();
  // Twelve answers of eighty words each make the list much taller than its view. Without that
  // there would be nothing to scroll and the bar's maximum would stay near zero.
  for (int i = 0; i < 12; ++i)
    exchange(QStringLiteral("question %1").arg(i), QStringLiteral("word ").repeated(80));
  settle();
  QScrollBar* bar = panel->messageList()->verticalScrollBar();
  // The list lays its rows out after they arrive; it then stands at the bottom.
  ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 200 && bar->value() == bar->maximum(); },
                              test::kEventWaitMs))
      << bar->value() << " of " << bar->maximum();

  // triggerAction() emits actionTriggered as a user's own scrolling does, while setValue() alone
  // only moves the bar. That difference lets the panel tell the user's scrolling from its own.
  bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !panel->followsBottom(); }, test::kEventWaitMs));
  exchange(QStringLiteral("more"), QStringLiteral("new content"));
  settle();
  QTest::qWait(20);
  EXPECT_LT(bar->value(), bar->maximum() - 100) << "new content leaves the list where the user put it";

  // The two gaps stand on either side of the limit: resting 23 pixels above the end still counts
  // as being at the bottom, 24 does not. The order matters too, since the first case turns
  // following on and the second has to turn it off again.
  const struct {
    int gap;
    bool follows;
  } rests[] = {{23, true}, {24, false}};
  for (const auto& rest : rests) {
    bar->setValue(bar->maximum() - rest.gap);
    bar->triggerAction(QAbstractSlider::SliderMove);
    // Where the list comes to rest decides, once the scrolling has been still for a moment.
    if (rest.follows) {
      EXPECT_TRUE(QTest::qWaitFor([this] { return panel->followsBottom(); }, test::kEventWaitMs)) << rest.gap;
    } else {
      // Waiting for a condition would prove little here, because a state that is still about to
      // change could pass. The whole quiet time goes by first and the final state is read after
      // it.
      QTest::qWait(test::kQuietWaitMs);
      EXPECT_FALSE(panel->followsBottom()) << rest.gap;
    }
  }
}

// The version number, not the text, decides whether a draft is new. Repeating version 1 leaves the
// user's edit alone; version 2 replaces it even though the prompt reads the same as before.
TEST_F(AssistantPanelTest, HandedOverPromptFillsTheComposerOncePerVersion) {
  inputs.reviewedDraft = QStringLiteral("Help me inspect and debug the current page.");
  inputs.reviewedDraftVersion = 1;
  makePanel();
  EXPECT_EQ(panel->composer()->text(), *inputs.reviewedDraft);
  panel->composer()->setText(QStringLiteral("edited"));
  panel->setInputs(inputs);
  EXPECT_EQ(panel->composer()->text(), QStringLiteral("edited"));
  inputs.reviewedDraftVersion = 2;
  panel->setInputs(inputs);
  EXPECT_EQ(panel->composer()->text(), *inputs.reviewedDraft);
}

TEST_F(AssistantPanelTest, TabContextSelectorEditsTheTabManagersSet) {
  // Neither new tab is activated, so the fixture's tab remains the active one. Together they make
  // the three tabs in "1 of 3 tabs selected", and the one with an empty address is counted as
  // well.
  test::runTask(
      app.tabs->createTab({.url = QStringLiteral("https://www.news.example/today"), .activate = false}));
  test::runTask(app.tabs->createTab({.url = QString(), .activate = false}));
  // Emptying the set here gives a known start, whatever creating the tabs may have put in it.
  app.tabs->clearAllContextTabs();
  makePanel();
  panel->openTabContext();
  settle();
  EXPECT_FALSE(panel->header()->isEnabled()) << "keys reach the selector alone";
  EXPECT_FALSE(panel->composer()->field()->isEnabled());
  auto* status = find<QLabel>("assistant-context-status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->text(), QStringLiteral("No tabs selected"));
  // An empty selection does not mean no context: the footer says that the active tab is used in
  // that case.
  EXPECT_EQ(find<QLabel>("assistant-context-footer")->text(),
            QStringLiteral("Active tab will be used as AI context"));

  find<QAbstractButton>(QStringLiteral("assistant-context-tab-") + tabId)->click();
  settle();
  EXPECT_EQ(app.tabs->state().contextSelectedTabIds, QStringList{tabId});
  EXPECT_EQ(find<QLabel>("assistant-context-status")->text(), QStringLiteral("1 of 3 tabs selected"));
  find<QAbstractButton>("assistant-context-all")->click();
  settle();
  EXPECT_EQ(find<QLabel>("assistant-context-status")->text(), QStringLiteral("All tabs selected"));
  EXPECT_EQ(find<QLabel>("assistant-context-footer")->text(),
            QStringLiteral("3 tabs will be used as AI context"));

  EXPECT_TRUE(find("assistant-context-grid")->isVisible());
  // The sheet's top corners are rounded: its corner shows the darkened panel, not the sheet.
  QWidget* sheet = find("assistant-context-sheet");
  // The whole selector is captured so that the sheet and the darkened area around it are in one
  // picture. A pixel just inside the corner is compared with one in the middle of the same top
  // edge; with square corners the two would match.
  const QImage look = panel->tabContextSelector()->grab().toImage();
  const QPoint top = sheet->geometry().topLeft();
  EXPECT_NE(look.pixelColor(top + QPoint(1, 1)), look.pixelColor(top + QPoint(sheet->width() / 2, 1)));

  QTest::mouseClick(panel->tabContextSelector(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(panel->showsTabContext()) << "the darkened area does not close it";
  find<QAbstractButton>("assistant-context-done")->click();
  EXPECT_FALSE(panel->showsTabContext());
  EXPECT_TRUE(panel->header()->isEnabled());
  EXPECT_TRUE(panel->composer()->field()->isEnabled());
}

// Voice input is not offered on this platform: "Enable voice commands" switches as the menu says, and says
// so when chosen instead of seeming to do nothing. Switching it off says nothing.
TEST_F(AssistantPanelTest, EnablingVoiceCommandsSaysThatVoiceInputIsNotHere) {
  makePanel();
  // An ASSERT inside a lambda leaves only the lambda, so the calls are wrapped in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well. The entry is found by its text because the
  // wording is what changes with the setting.
  const auto choose = [this](const QString& text) {
    panel->header()->openMenu();
    QMenu* menu = panel->header()->menu();
    ASSERT_NE(menu, nullptr);
    QAction* found = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->text() == text) found = action;
    }
    ASSERT_NE(found, nullptr) << text.toStdString();
    found->trigger();
    menu->close();
    settle();
  };
  const auto notice = [this]() -> std::optional<QString> {
    auto* bar = panel->window()->findChild<varnel::design::MessageBar*>();
    return bar ? bar->queue().current() : std::nullopt;
  };
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Enable voice commands")));
  EXPECT_TRUE(panel->voiceCommands());
  EXPECT_EQ(notice(), varnel::services::SpeechService::unavailableNote());
  // The first notice is removed by hand. If it stayed in the queue, the last check could not tell
  // it from one caused by switching off.
  if (auto* bar = panel->window()->findChild<varnel::design::MessageBar*>()) bar->queue().clear();
  ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Turn off voice commands")));
  EXPECT_FALSE(panel->voiceCommands());
  EXPECT_EQ(notice(), std::nullopt);
}

TEST_F(AssistantPanelTest, NewConversationEmptiesTheConversationAndTheDraft) {
  makePanel();
  exchange(QStringLiteral("q"), QStringLiteral("a"));
  panel->composer()->setText(QStringLiteral("draft"));
  panel->newConversation();
  settle();
  EXPECT_TRUE(ai->stateFor(tabId).turns.isEmpty());
  EXPECT_TRUE(panel->composer()->text().isEmpty());
  EXPECT_TRUE(find("assistant-empty-state")->isVisible());
}

// At the largest text size the welcome of a narrow panel wraps its lines and suggestions within it.
TEST_F(AssistantPanelTest, TheWelcomeStaysWithinANarrowPanelAtTheLargestTextSize) {
  QWidget window;
  varnel::design::TextScale::apply(&window, 1.3);
  makePanel();
  panel->resize(340, 760);
  settle();
  auto* welcome = find("assistant-empty-state");
  ASSERT_TRUE(welcome->isVisible());
  QList<QWidget*> shown;
  for (QLabel* label : welcome->findChildren<QLabel*>()) shown.append(label);
  for (ActionChip* chip : welcome->findChildren<ActionChip*>()) shown.append(chip);
  // A fixed count keeps the loop below from passing on an empty list if the labels or chips are no
  // longer found.
  ASSERT_EQ(shown.size(), 4);
  for (QWidget* part : shown) {
    const QRect at(part->mapTo(panel.get(), QPoint()), part->size());
    EXPECT_GE(at.left(), 0) << part->objectName().toStdString();
    EXPECT_LE(at.right(), panel->width()) << part->objectName().toStdString();
  }
}

// At the largest text size a narrow panel keeps its margin on the right of the question's bubble and of
// every chip under an answer, as on the left: no part of the conversation widens it past the panel,
// where the bubble and the chips would touch its edge or run under it.
TEST_F(AssistantPanelTest, TheConversationKeepsThePanelsMarginAtTheLargestTextSize) {
  QWidget window;
  varnel::design::TextScale::apply(&window, varnel::app::AppearanceSettings::kMaxTextScale);
  makePanel();
  panel->resize(340, 760);
  QList<AiSourceRef> sources;
  for (int i = 1; i <= 3; ++i)
    sources.append(
        {QStringLiteral("Page %1").arg(i), QStringLiteral("https://site%1.example/").arg(i), QString()});
  exchange(QStringLiteral("Which compost suits tomatoes grown in pots on a sunny balcony?"),
           QStringLiteral("Worm castings suit them; see [the guide](https://garden.example/guide)."),
           sources);
  settle();
  auto* list = find<QScrollArea>(QStringLiteral("assistant-message-list"));
  ASSERT_TRUE(list);
  // The margins are read from the list's own layout, so the test follows a change of design
  // instead of repeating its numbers.
  const QMargins margins = list->widget()->layout()->contentsMargins();
  QList<QWidget*> parts;
  // The box directly around the label is measured, not the widget that carries the name, because
  // the two need not be equally wide.
  for (QWidget* bubble : list->findChildren<QWidget*>(QStringLiteral("assistant-user-bubble")))
    parts.append(bubble->findChild<QLabel*>()->parentWidget());
  for (const char* name : {"answer-links", "answer-sources", "assistant-action-chip"}) {
    for (QWidget* chip : list->findChildren<QWidget*>(QString::fromLatin1(name)))
      if (chip->isVisible()) parts.append(chip);
  }
  ASSERT_EQ(parts.size(), 6);
  for (QWidget* part : parts) {
    const QRect at(part->mapTo(list->viewport(), QPoint()), part->size());
    EXPECT_GE(at.left(), margins.left()) << part->objectName().toStdString();
    // QRect::right() is left + width - 1, so one is added to get the true edge. In a viewport 340
    // wide with a margin of 16, a chip at 16 that is 308 wide has right() 323 and ends at 324,
    // which just fits.
    EXPECT_LE(at.right() + 1, list->viewport()->width() - margins.right())
        << part->objectName().toStdString() << " " << part->accessibleName().toStdString();
  }
}

// A missing conversation tab is a legal state. Setting inputs, starting a new conversation and
// retrying must all return without a crash, without a request and without an error strip.
TEST_F(AssistantPanelTest, WithoutAConversationTabNothingNeedingOneRuns) {
  inputs.conversationTabId = std::nullopt;
  makePanel();
  panel->setInputs(inputs);
  settle();
  panel->newConversation();
  panel->retryLastQuestion();
  EXPECT_TRUE(retries.isEmpty());
  EXPECT_FALSE(find("assistant-error-strip")->isVisible());
}

}  // namespace
