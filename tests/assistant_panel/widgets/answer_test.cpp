#include "event_wait.h"
#include "fake_http_server.h"
#include "panel_fixture.h"

#include "varnel/browser/widgets/assistant/answer_markdown_view.h"
#include "varnel/browser/widgets/assistant/answer_text_view.h"
#include "varnel/browser/widgets/assistant/assistant_answer.h"
#include "varnel/browser/widgets/assistant/assistant_composer.h"
#include "varnel/browser/widgets/assistant/phase_indicator.h"
#include "varnel/browser/widgets/assistant/restock_reminder_card.h"
#include "varnel/browser/widgets/assistant/restock_reminder_sheet.h"
#include "varnel_design/kit/themed_menu.h"
#include "varnel_design/theme_applier.h"
#include "varnel_platform/fake_clipboard.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace {

using namespace varnel;
using namespace varnel::browser;

class AnswerViewTest : public test::PanelTest {
 protected:
  AssistantAnswer* lastAnswer() const {
    const auto widgets = panel->messageWidgets();
    return widgets.isEmpty() ? nullptr : qobject_cast<AssistantAnswer*>(widgets.last());
  }
};

// Every resource a document asks for passes the default provider first, whatever answers it then: the
// test counts the addresses an answer asks for while the guard is in place.
class ResourceRequests {
 public:
  ResourceRequests() : previous_(QTextDocument::defaultResourceProvider()) {
    QTextDocument::setDefaultResourceProvider([this](const QUrl& url) {
      asked.append(url);
      return QVariant();
    });
  }
  ~ResourceRequests() { QTextDocument::setDefaultResourceProvider(previous_); }
  ResourceRequests(const ResourceRequests&) = delete;
  ResourceRequests& operator=(const ResourceRequests&) = delete;

  QList<QUrl> asked;

 private:
  QTextDocument::ResourceProvider previous_;
};

TEST_F(AnswerViewTest, UntrustedMarkupShowsAsTextAndLoadsNothing) {
  test::FakeHttpServer server;
  const QString image = server.url(QStringLiteral("/pixel.png")).toString();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString localImage = folder.filePath(QStringLiteral("local.png"));
  QFile file(localImage);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("\x89PNG\r\n\x1a\n") == 8);
  file.close();
  ResourceRequests requests;
  makePanel();
  exchange(QStringLiteral("q"),
           QStringLiteral("Look: <img src=\"%1\"> <script>alert(1)</script>\n\n![tracker](%1)\n\n"
                          "![x](%2) and ![y](file://%2)\n")
               .arg(image, localImage));
  settle();
  QTest::qWait(100);
  AssistantAnswer* answer = lastAnswer();
  ASSERT_TRUE(answer);
  const QString shown = answer->textView()->plainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("<img src=")));
  EXPECT_TRUE(shown.contains(QStringLiteral("<script>alert(1)</script>")));
  EXPECT_TRUE(shown.contains(QStringLiteral("[tracker]")));
  EXPECT_TRUE(shown.contains(QStringLiteral("[x]")));
  EXPECT_TRUE(requests.asked.isEmpty()) << requests.asked.size() << " resources asked for, the first "
                                        << requests.asked.value(0).toString().toStdString();
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AnswerViewTest, LinksOpenOnlyPlainWebAddressesInANewTabWithTheOpener) {
  makePanel();
  const struct {
    const char* url;
    bool opens;
  } cases[] = {{"ftp://files.example/a", false},
               {"https://user:secret@example.com/", false},
               {"https://www.docs.example/page", true}};
  for (const auto& c : cases) {
    const auto before = app.tabs->state().tabs.size();
    panel->openAnswerUrl(QString::fromLatin1(c.url));
    if (c.opens) {
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return app.tabs->state().tabs.size() == before + 1; }, test::kEventWaitMs))
          << c.url;
    } else {
      QTest::qWait(test::kQuietWaitMs);
      EXPECT_EQ(app.tabs->state().tabs.size(), before) << c.url;
    }
  }
  const auto active = app.tabs->state().activeTab();
  ASSERT_TRUE(active);
  EXPECT_EQ(active->url, QStringLiteral("https://www.docs.example/page"));
  EXPECT_EQ(active->title, QStringLiteral("docs.example"));
  EXPECT_EQ(app.tabs->state().openerFor(active->tabId), tabId);
}

TEST_F(AnswerViewTest, APrivateConversationOpensPrivateTabsAndNeverAsksForIcons) {
  const QString privateTab =
      test::runTask(app.tabs->createTab({.url = QStringLiteral("https://shop.example/"), .isPrivate = true}));
  inputs.conversationTabId = privateTab;
  tabId = privateTab;
  makePanel();
  exchange(QStringLiteral("q"), QStringLiteral("It is out of stock."),
           {{QStringLiteral("Shop"), QStringLiteral("https://shop.example/p"), QString()}});
  settle();
  EXPECT_TRUE(favicons.asked.isEmpty());
  EXPECT_FALSE(lastAnswer()->restockCard()) << "a private conversation is never offered a reminder";
  const auto before = app.tabs->state().tabs.size();
  panel->openAnswerUrl(QStringLiteral("https://shop.example/p"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return app.tabs->state().tabs.size() == before + 1; }, test::kEventWaitMs));
  const auto active = app.tabs->state().activeTab();
  EXPECT_TRUE(active->isPrivate);
  EXPECT_EQ(app.tabs->state().openerFor(active->tabId), privateTab);
}

TEST_F(AnswerViewTest, SourcesChipCountsEveryEntryAndAsksIconsForTheFirstThree) {
  makePanel();
  QList<AiSourceRef> sources;
  for (int i = 1; i <= 5; ++i)
    sources.append(
        {QStringLiteral("Page %1").arg(i), QStringLiteral("https://site%1.example/").arg(i), QString()});
  exchange(QStringLiteral("q"), QStringLiteral("An answer."), sources);
  settle();
  auto* chip = find<QAbstractButton>("answer-sources");
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->findChild<QLabel*>("answer-chip-count")->text(), QStringLiteral("5"));
  EXPECT_EQ(favicons.asked.size(), 3);
  EXPECT_FALSE(find("answer-links"));
  const auto followUps = find("assistant-answer")->findChildren<QAbstractButton*>("assistant-action-chip");
  ASSERT_EQ(followUps.size(), 3);
  EXPECT_EQ(followUps.first()->text(), QStringLiteral("Go deeper"));
  followUps.first()->click();
  EXPECT_EQ(asks, QStringList{QStringLiteral("Go deeper")});
}

TEST_F(AnswerViewTest, AStreamedAnswerKeepsItsWidgetsAndCopyTakesAllOfIt) {
  const auto clipboard = std::make_shared<platform::FakeClipboard>();
  container.overrideWith(
      platform::clipboardProvider,
      [clipboard](foundation::Ref&) -> std::shared_ptr<platform::Clipboard> { return clipboard; });
  makePanel();
  const int id = ai->beginRequest(tabId, QStringLiteral("q"));
  ai->appendAnswer(tabId, QStringLiteral("First part"), id);
  settle();
  AssistantAnswer* answer = lastAnswer();
  ASSERT_TRUE(answer);
  auto* copy = answer->findChild<QAbstractButton*>(QStringLiteral("answer-copy"));
  ASSERT_TRUE(copy);
  ai->appendAnswer(tabId, QStringLiteral("First part and more"), id);
  settle();
  EXPECT_EQ(lastAnswer(), answer);
  EXPECT_EQ(answer->textView()->markdownText(), QStringLiteral("First part and more"));
  EXPECT_EQ(answer->findChild<QAbstractButton*>(QStringLiteral("answer-copy")), copy);
  copy->click();
  EXPECT_EQ(clipboard->text(), QStringLiteral("First part and more"));
}

TEST_F(AnswerViewTest, AStreamedLongAnswerLaysOutOnlyItsEndAndEveryPieceIsShown) {
  makePanel();
  QString text;
  for (int i = 0; i < 12; ++i)
    text +=
        QStringLiteral("### Part %1\n\n%2\n\n").arg(i).arg(QStringLiteral("Words to read. ").repeated(20));
  const int id = ai->beginRequest(tabId, QStringLiteral("q"));
  ai->appendAnswer(tabId, text, id);
  settle();
  AnswerMarkdownView* view = lastAnswer()->textView();
  ASSERT_GT(view->pieces().size(), 1);
  AnswerTextView* first = view->pieces().first();
  const int revision = first->document()->revision();

  ai->appendAnswer(tabId, text + QStringLiteral("The **end**."), id);
  settle();
  EXPECT_EQ(view->pieces().first(), first);
  EXPECT_EQ(first->document()->revision(), revision) << "a finished piece is not laid out again";
  EXPECT_TRUE(view->plainText().endsWith(QStringLiteral("The end.")));
  EXPECT_TRUE(view->plainText().contains(QStringLiteral("Part 0")));
  for (const AnswerTextView* piece : view->pieces()) {
    EXPECT_TRUE(piece->isVisible());
    EXPECT_GT(piece->height(), piece->fontMetrics().lineSpacing()) << "every piece is laid out at its width";
  }
}

TEST_F(AnswerViewTest, TextWrapsToThePanelAndATableScrollsInsideItself) {
  makePanel();
  panel->resize(360, 760);
  const QString wide = QStringLiteral("| ") + QStringLiteral("Heading | ").repeated(10) + u'\n' +
                       QStringLiteral("|") + QStringLiteral("---|").repeated(10) + u'\n' +
                       QStringLiteral("| ") + QStringLiteral("Unbreakable | ").repeated(10) + u'\n';
  exchange(QStringLiteral("q"),
           QStringLiteral("Plenty of words to wrap. ").repeated(20) + QStringLiteral("https://example.com/") +
               QString(120, u'x') + QStringLiteral("\n\n```\n") + QStringLiteral("code").repeated(60) +
               QStringLiteral("\n```\n\n| Day | Open |\n|---|---|\n| Mon | 10:00 to 14:00 |\n\n") + wide +
               QStringLiteral("\nAfter the tables.\n"));
  settle();
  QTest::qWait(50);
  const QList<AnswerTextView*> pieces = lastAnswer()->textView()->pieces();
  ASSERT_EQ(pieces.size(), 4);
  // The short table fits as text does; only the one whose words alone are wider scrolls.
  for (int i : {0, 1, 3}) {
    const AnswerTextView* piece = pieces.at(i);
    EXPECT_LE(piece->document()->size().width(), piece->viewport()->width() + 1)
        << "piece " << i << " wraps at the answer's width";
    EXPECT_FALSE(piece->horizontalScrollBar()->isVisible()) << "piece " << i;
  }
  EXPECT_TRUE(pieces.at(1)->plainText().contains(QStringLiteral("10:00 to 14:00")));
  EXPECT_TRUE(pieces.at(2)->plainText().contains(QStringLiteral("Unbreakable")));
  const AnswerTextView* table = pieces.at(2);
  EXPECT_GT(table->document()->size().width(), table->viewport()->width());
  EXPECT_TRUE(table->horizontalScrollBar()->isVisible()) << "a table scrolls inside itself";
  EXPECT_GT(table->horizontalScrollBar()->maximum(), 0);
  EXPECT_GE(table->height(), table->document()->size().height() + table->horizontalScrollBar()->height())
      << "the bar takes nothing from the table's last row";
  QScrollArea* list = panel->messageList();
  EXPECT_LE(list->widget()->width(), list->viewport()->width()) << "the list itself never scrolls sideways";
}

// The panel at the side of a wide window, narrowed to its least width once the answers are in: a table of
// short values fits it, its cells wrapping, and nothing before or after it grows wider than the panel.
TEST_F(AnswerViewTest, AShortTableFitsTheNarrowestPanelAndLeavesLaterMessagesWhole) {
  makePanel();
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  auto* side = new QWidget(&window);
  (new QHBoxLayout(side))->addWidget(panel.get());
  side->layout()->setContentsMargins(0, 0, 0, 0);
  side->setFixedWidth(375);
  row->addWidget(side);
  window.resize(1280, 760);
  window.show();
  exchange(QStringLiteral("When is it open?"),
           QStringLiteral("It is open:\n\n| Day | Hours |\n|---|---|\n| Monday to Friday | 10:00 to 18:00 |\n"
                          "| Saturday | 10:00 to 14:00 |\n\nClosed on Sundays."));
  exchange(QStringLiteral("And on public holidays, when most shops in the old town close early?"),
           QStringLiteral("On public holidays it keeps the Saturday hours, from ten in the morning to two."));
  settle();
  side->setFixedWidth(340);
  settle();
  QTest::qWait(50);

  QScrollArea* list = panel->messageList();
  const int room = list->viewport()->width();
  EXPECT_LE(list->widget()->width(), room) << "the list never scrolls sideways";
  for (QWidget* message : panel->messageWidgets()) {
    for (QWidget* part : message->findChildren<QWidget*>()) {
      if (!part->isVisible()) continue;
      const QRect shown(part->mapTo(list->viewport(), QPoint(0, 0)), part->size());
      EXPECT_LE(shown.right(), room) << part->metaObject()->className();
    }
  }
  const QList<AnswerTextView*> pieces =
      qobject_cast<AssistantAnswer*>(panel->messageWidgets().at(1))->textView()->pieces();
  ASSERT_EQ(pieces.size(), 2);
  const AnswerTextView* table = pieces.at(1);
  EXPECT_TRUE(table->plainText().contains(QStringLiteral("10:00 to 18:00")));
  EXPECT_LE(table->document()->size().width(), table->viewport()->width() + 1) << "the table fits";
  EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
  panel->setParent(nullptr);
}

TEST_F(AnswerViewTest, RightClickOnAnAnswerOpensTheKitsMenuInTheThemesColours) {
  for (const design::VarnelTheme& theme : {design::varnelLightTheme(), design::varnelDarkTheme()}) {
    SCOPED_TRACE(theme.isDark() ? "dark" : "light");
    makePanel();
    design::applyTheme(panel.get(), theme);
    exchange(QStringLiteral("q"), QStringLiteral("An answer worth copying."));
    settle();
    AnswerTextView* piece = lastAnswer()->textView()->pieces().first();
    const QPoint at(4, 4);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, piece->viewport()->mapToGlobal(at));
    QApplication::sendEvent(piece->viewport(), &click);
    auto* menu = piece->findChild<QMenu*>(QStringLiteral("answer-text-menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->styleSheet(), design::menuStyleSheet(design::menuColours(design::paletteFor(theme))));
    QStringList entries;
    for (const QAction* action : menu->actions()) entries.append(action->text().section(u'\t', 0, 0));
    EXPECT_TRUE(entries.contains(QStringLiteral("&Copy"))) << entries.join(u',').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Select All"))) << entries.join(u',').toStdString();
    menu->close();
  }
}

TEST_F(AnswerViewTest, TheComposerStartsAtOneLineAndGrowsWithTheText) {
  makePanel();
  panel->resize(380, 660);
  settle();
  QPlainTextEdit* field = panel->composer()->field();
  const int line = field->fontMetrics().lineSpacing();
  const auto linesShown = [&] { return field->height() / line; };
  EXPECT_EQ(linesShown(), 1);
  EXPECT_LT(panel->composer()->height(), panel->height() / 4) << "the conversation keeps the height";

  const struct {
    QString text;
    int lines;
  } cases[] = {
      {QStringLiteral("one\ntwo\nthree"), 3},
      {QStringLiteral("line\n").repeated(30), AssistantComposer::kMaxLines},
      {QString(), 1},
  };
  for (const auto& c : cases) {
    panel->composer()->setText(c.text);
    settle();
    EXPECT_EQ(linesShown(), c.lines) << c.text.left(20).toStdString();
    EXPECT_EQ(field->verticalScrollBar()->isVisible(), c.lines == AssistantComposer::kMaxLines)
        << "only a field that cannot show all its lines scrolls";
  }

  panel->composer()->setText(QStringLiteral("wrapping words ").repeated(30));
  settle();
  EXPECT_GT(linesShown(), 1) << "a long line takes the lines it wraps to";

  panel->composer()->setText(QStringLiteral("line\n").repeated(30));
  panel->resize(380, AIPanelV2::kCompactBelow - 20);
  settle();
  EXPECT_EQ(linesShown(), AssistantComposer::kMaxCompactLines);
}

TEST_F(AnswerViewTest, FollowUpsWrapInANarrowPanelInsteadOfWideningIt) {
  makePanel();
  panel->resize(300, 760);
  exchange(QStringLiteral("q"), QStringLiteral("A short answer."));
  settle();
  QTest::qWait(50);
  QScrollArea* list = panel->messageList();
  EXPECT_LE(list->widget()->width(), list->viewport()->width()) << "nothing reaches past the panel's edge";
  const auto chips = lastAnswer()->findChildren<QAbstractButton*>("assistant-action-chip");
  ASSERT_EQ(chips.size(), 3);
  for (const QAbstractButton* chip : chips) {
    EXPECT_GE(chip->width(), chip->sizeHint().width()) << "a label is never squeezed";
    EXPECT_LE(chip->geometry().right(), chip->parentWidget()->width());
  }
  EXPECT_GT(chips.last()->y(), chips.first()->y()) << "the last one goes on to a new line";
  EXPECT_GE(chips.last()->parentWidget()->height(), chips.last()->geometry().bottom());
}

// A short question stays on one line; a long one wraps within 78 % of the window and the list.
TEST_F(AnswerViewTest, UserBubblesTakeTheirTextsWidthUpToTheirLimit) {
  makePanel();
  exchange(QStringLiteral("What is on this page?"), QStringLiteral("a"));
  exchange(QStringLiteral("word ").repeated(60), QStringLiteral("b"));
  settle();
  QTest::qWait(50);
  const auto widgets = panel->messageWidgets();
  ASSERT_EQ(widgets.size(), 4);
  const auto* shortText = widgets.at(0)->findChild<QLabel*>();
  const auto* longText = widgets.at(2)->findChild<QLabel*>();
  ASSERT_TRUE(shortText && longText);
  EXPECT_LT(shortText->height(), 2 * shortText->fontMetrics().lineSpacing()) << "one line";
  EXPECT_GE(longText->height(), 3 * longText->fontMetrics().lineSpacing());
  EXPECT_LE(longText->parentWidget()->width(), static_cast<int>(panel->window()->width() * 0.78));
  EXPECT_LE(widgets.at(2)->geometry().right(), panel->messageList()->viewport()->width());
}

AiTaskProgress runningTask() {
  AiTaskProgress progress;
  progress.taskId = QStringLiteral("task-1");
  progress.status = AiTaskStatus::running;
  progress.plan = {{QStringLiteral("Open the shop"), AiTaskStepStatus::completed},
                   {QStringLiteral("Find the item"), AiTaskStepStatus::active}};
  progress.updates = {QStringLiteral("Opened the shop.")};
  return progress;
}

TEST_F(AnswerViewTest, TaskCardControlsActOnTheRunningTaskOnly) {
  makePanel();
  const int id = ai->beginTaskRequest(tabId, QStringLiteral("buy it"), false, QStringLiteral("task-1"));
  ai->updateTaskProgress(tabId, runningTask(), id);
  AgentState state;
  state.isRunning = true;
  state.currentTask = AgentTask{QStringLiteral("task-1")};
  agent->set(state);
  settle();
  ASSERT_TRUE(find("assistant-task-task-1"));
  EXPECT_EQ(find<QLabel>("task-progress-line")->text(), QStringLiteral("1 of 2 steps complete"));
  EXPECT_TRUE(find("task-pause"));
  EXPECT_EQ(find<QAbstractButton>("assistant-send")->toolTip(), QStringLiteral("Stop"));

  find<QAbstractButton>("task-details-task-1")->click();
  settle();
  EXPECT_FALSE(find("task-progress-line")) << "the plan replaces the progress line";

  state.currentTask = AgentTask{QStringLiteral("another")};
  agent->set(state);
  settle();
  EXPECT_FALSE(find("task-pause")) << "a card of a task that is not current shows no controls";
}

TEST_F(AnswerViewTest, AClarificationReplyGoesToTheTask) {
  makePanel();
  const int id = ai->beginTaskRequest(tabId, QStringLiteral("buy it"), false, QStringLiteral("task-1"));
  AiTaskProgress waiting = runningTask();
  waiting.status = AiTaskStatus::waitingForUser;
  waiting.pendingInput = AiTaskInput{AiTaskInputKind::clarification, QStringLiteral("Which size?")};
  ai->updateTaskProgress(tabId, waiting, id);
  AgentState state;
  state.isRunning = true;
  state.currentTask = AgentTask{QStringLiteral("task-1")};
  agent->set(state);
  settle();
  EXPECT_EQ(find<QLabel>("task-input-hint")->text(), QStringLiteral("Reply below to continue this task."));
  EXPECT_FALSE(panel->phaseIndicator()->isVisible());
  panel->composer()->setText(QStringLiteral("large"));
  replyTaken = false;
  panel->sendMessage();
  EXPECT_EQ(replies, QStringList{QStringLiteral("large")});
  EXPECT_EQ(panel->composer()->text(), QStringLiteral("large")) << "a reply kept back stays to be changed";
  replyTaken = true;
  panel->sendMessage();
  EXPECT_EQ(replies, QStringList({QStringLiteral("large"), QStringLiteral("large")}));
  EXPECT_TRUE(panel->composer()->text().isEmpty())
      << "a reply taken, sent or waiting on the card, leaves the box";
}

// A card's title is as long as "Scheduled research · Task could not finish": in a panel as narrow as a
// docked one it wraps, and the card, the answer under it and the question above stay inside the list.
TEST_F(AnswerViewTest, ALongTaskTitleWrapsInsideANarrowPanel) {
  makePanel();
  panel->resize(330, 760);
  const int id = ai->beginTaskRequest(tabId, QStringLiteral("Summarize today's laptop news"), false,
                                      QStringLiteral("task-1"));
  AiTaskProgress failed = runningTask();
  failed.status = AiTaskStatus::failed;
  failed.researchOnly = true;
  ai->updateTaskProgress(tabId, failed, id);
  settle();
  QWidget* card = find("assistant-task-task-1");
  ASSERT_TRUE(card);
  const int viewport = panel->messageList()->viewport()->width();
  EXPECT_LE(card->mapTo(panel->messageList()->viewport(), QPoint(card->width(), 0)).x(), viewport);
  for (QWidget* message : panel->messageWidgets()) {
    EXPECT_LE(message->geometry().right(), viewport) << message->metaObject()->className();
  }
}

class RestockTest : public AnswerViewTest {
 protected:
  void SetUp() override {
    AnswerViewTest::SetUp();
    saves = 0;
  }

  AssistantPanelCallbacks restockCallbacks() {
    auto c = callbacks();
    c.saveRestockReminder = [this](agent::RestockReminderRequest request) -> QCoro::Task<QString> {
      ++saves;
      lastRequest = request;
      if (failSave) throw std::runtime_error("store is full");
      co_return QStringLiteral("I will check every hour.");
    };
    return c;
  }

  void makeRestockPanel() {
    inputs.conversationTabId = tabId;
    panel = std::make_unique<AIPanelV2>(container, restockCallbacks(), inputs,
                                        AssistantPanelEnvironment{.favicons = &favicons});
    panel->resize(420, 760);
    panel->show();
    exchange(QStringLiteral("is it available?"), QStringLiteral("The blue model is Out-of-Stock."),
             {{QStringLiteral("Blue model"), QStringLiteral("https://shop.example/blue"), QString()}});
    settle();
  }

  int saves = 0;
  bool failSave = false;
  agent::RestockReminderRequest lastRequest;
};

TEST_F(RestockTest, FailedSaveKeepsTheSheetAndSuccessReplacesTheOffer) {
  makeRestockPanel();
  RestockReminderCard* card = lastAnswer()->restockCard();
  ASSERT_TRUE(card);
  find<QAbstractButton>("restock-set")->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return find<RestockReminderSheet>("restock-sheet") != nullptr; },
                              test::kEventWaitMs));

  find<QAbstractButton>("restock-confirm")->click();
  QTest::qWait(20);
  EXPECT_EQ(saves, 0) << "an empty form is refused before saving";

  find<QLineEdit>("restock-product")->setText(QStringLiteral("Blue model, 128 GB"));
  find<QLineEdit>("restock-url")->setText(QStringLiteral("https://shop.example/blue"));
  failSave = true;
  find<QAbstractButton>("restock-confirm")->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return saves == 1; }, test::kEventWaitMs));
  ASSERT_TRUE(
      QTest::qWaitFor([this] { return find<QLabel>("restock-error") != nullptr; }, test::kEventWaitMs));
  auto* error = find<QLabel>("restock-error");
  EXPECT_EQ(error->text(), QStringLiteral("Could not save the reminder. Please try again."));
  EXPECT_TRUE(find<QAbstractButton>("restock-confirm")->isEnabled());

  failSave = false;
  find<QAbstractButton>("restock-confirm")->click();
  ASSERT_TRUE(QTest::qWaitFor([card] { return card->confirmation().has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(lastRequest.url, QStringLiteral("https://shop.example/blue"));
  EXPECT_EQ(lastRequest.intervalMinutes, 60);
  EXPECT_EQ(*card->confirmation(), QStringLiteral("I will check every hour."));
  EXPECT_FALSE(card->findChild<QAbstractButton*>("restock-set"));
}

TEST_F(RestockTest, NotNowDismissesTheCard) {
  makeRestockPanel();
  RestockReminderCard* card = lastAnswer()->restockCard();
  ASSERT_TRUE(card);
  card->findChild<QAbstractButton*>("restock-not-now")->click();
  EXPECT_TRUE(card->isDismissed());
  EXPECT_FALSE(card->isVisible());
}

}  // namespace
