/*
 * Exercises the page that lists scheduled research, page watches and reminders, along with its
 * editor, its date and time pickers and the rules that word a watch's card. A shared fixture
 * supplies one automation store, a fake clock, pickers that answer at once and a resolver that
 * knows two host names, so a test steers time, choice and network itself. Most tests save records,
 * open the page, act on a card or the editor, and then check both the widgets and the store. Saves
 * and page updates go through the event loop, which is why waits stand between an action and its
 * check.
 */
#include "varnel/pages/scheduled_research_page.h"
#include "event_wait.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "library_page_fixture.h"
#include "varnel/browser/widgets/assistant/answer_markdown_view.h"
#include "varnel/browser/widgets/assistant/answer_text_view.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/research_editor_dialog.h"
#include "varnel/pages/research_task_card.h"
#include "varnel/pages/saved_check_card.h"
#include "varnel/pages/saved_check_rules.h"
#include "varnel/pages/scheduled_research_rules.h"
#include "varnel/pages/selectable_text.h"
#include "varnel/services/browser_automation_runner.h"
#include "varnel_design/app_style.h"
#include "varnel_design/kit/elided_label.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextFrame>
#include <QTextTable>
#include <QTimeEdit>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using foundation::Time;
using namespace varnel::pages;
using varnel::services::AutomationResearchTask;
using varnel::services::AutomationStatus;
using namespace std::chrono_literals;

// Card texts depend on the clock, its zone and the default locale, so the fixture sets all three:
// 1 May 2024, 09:00 UTC, American English. A task due in one hour then reads "Wed, May 1 · 10:00
// AM".
class ScheduledResearchPageTest : public test::LibraryPageTest {
 protected:
  ScheduledResearchPageTest() {
    store_ = std::make_shared<varnel::services::BrowserAutomationStore>(
        app_.held.source(), std::make_shared<foundation::MemorySecureStorage>());
    // Besides giving the prepared answer, this keeps the range the page offered, so a test can
    // check the limits of the choice too. Neither picker suspends, so no dialog opens and no event
    // loop is needed for its answer.
    pickers_.pickDate = [this](QWidget*,
                               scheduled_research::DateRange range) -> QCoro::Task<std::optional<QDate>> {
      offered_ = range;
      co_return pickedDate_;
    };
    pickers_.pickTime = [this](QWidget*, QTime) -> QCoro::Task<std::optional<QTime>> {
      co_return pickedTime_;
    };
    // Dates are written in the user's locale: these tests read them in American English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  // The default locale belongs to the whole process. Without this, tests that run later would
  // inherit American English, or the German that some tests here set.
  ~ScheduledResearchPageTest() override { QLocale::setDefault(userLocale_); }

  // Hands the page the store_ of that moment, so a test that replaces the store must do so before
  // calling this. The wait lets the first load finish. It is an EXPECT because an ASSERT can only
  // be used in a function that returns void.
  ScheduledResearchPage* open() {
    auto* page = push(new ScheduledResearchPage(store_, {}, pickers_, resolve_));
    EXPECT_TRUE(QTest::qWaitFor([page] { return !page->isLoading(); }, test::kEventWaitMs));
    return page;
  }

  // Builds a record without saving it, and takes the due time as given, even one in the past,
  // which is how the tests make finished tasks.
  AutomationResearchTask task(const QString& id, Time dueAt,
                              AutomationStatus status = AutomationStatus::scheduled) {
    AutomationResearchTask task;
    task.id = id;
    task.title = QStringLiteral("Task ") + id;
    task.request = QStringLiteral("Compare two phones");
    task.dueAt = dueAt;
    task.status = status;
    return task;
  }

  static QString statusOf(ResearchTaskCard* card) {
    return card->findChild<QLabel*>(QStringLiteral("research-status"))->text();
  }

  // Gives the editor time to appear and returns null if it does not. The result of the wait is
  // dropped because callers assert on the pointer.
  static ResearchEditorDialog* editorOf(ScheduledResearchPage* page) {
    (void)QTest::qWaitFor([page] { return page->editor() != nullptr; }, test::kEventWaitMs);
    return page->editor();
  }

  // Takes the default locale while the members are initialised, before the constructor's body
  // replaces it. Read any later, it would hold the test's own locale.
  const QLocale userLocale_;
  // Must stay above clockOverride_, which is built from it and is destroyed first.
  foundation::FakeClock clock_{Time::fromUtc({2024, 5, 1, 9, 0, 0, 0}), QTimeZone(QByteArrayLiteral("UTC"))};
  foundation::ClockOverride clockOverride_{clock_};
  std::shared_ptr<varnel::services::BrowserAutomationStore> store_;
  ResearchTimePickers pickers_;
  // Together the two prepared answers make 3 May 2024, 14:30, two days after the fake clock's
  // start and so a valid future time.
  std::optional<QDate> pickedDate_ = QDate(2024, 5, 3);
  std::optional<QTime> pickedTime_ = QTime(14, 30);
  std::optional<scheduled_research::DateRange> offered_;
  // Only shop.test has a public address and router.lan one of the local network: the device is offline
  // but for its own network. The system resolver is never asked.
  varnel::services::HostResolver resolve_ = [](QString host) -> QCoro::Task<QList<QHostAddress>> {
    const QHostAddress literal(host);
    if (!literal.isNull()) co_return QList<QHostAddress>{literal};
    if (host == u"shop.test") co_return QList<QHostAddress>{QHostAddress(QStringLiteral("93.184.216.34"))};
    if (host == u"router.lan") co_return QList<QHostAddress>{QHostAddress(QStringLiteral("192.168.1.1"))};
    co_return QList<QHostAddress>{};
  };
};

TEST_F(ScheduledResearchPageTest, ListsTasksLatestFirstWithWhatEachStatusOffers) {
  auto* page = open();
  EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("research-empty"))->isVisible());

  AutomationResearchTask failed = task(QStringLiteral("failed"), clock_.now() + 2h, AutomationStatus::error);
  // The tags must reach the card as typed. Were the error shown as rich text, its plain text would
  // lose them and the comparison below would fail.
  failed.lastError = QStringLiteral("<b>Research timed out.</b>");
  test::runTask(store_->saveResearchTask(task(QStringLiteral("early"), clock_.now() + 1h)));
  test::runTask(store_->saveResearchTask(failed));
  test::runTask(store_->saveResearchTask(task(QStringLiteral("late"), clock_.now() + 3h)));
  // Cancelling keeps the record. The order goes by due time whatever the status: late at 12:00,
  // failed at 11:00, early at 10:00.
  test::runTask(store_->cancelResearchTask(QStringLiteral("late")));
  // Runs the event loop once so that the page takes in the store's changes before its cards are
  // counted.
  QTest::qWait(0);

  ASSERT_EQ(page->cards().size(), 3);
  EXPECT_EQ(page->cards()[0]->objectName(), QStringLiteral("research-late"));
  EXPECT_EQ(page->cards()[2]->objectName(), QStringLiteral("research-early"));
  EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("research-empty"))->isVisible());
  EXPECT_EQ(statusOf(page->card(QStringLiteral("early"))),
            QStringLiteral("Scheduled · Wed, May 1 · 10:00 AM"));
  EXPECT_EQ(statusOf(page->card(QStringLiteral("late"))),
            QStringLiteral("Cancelled · Wed, May 1 · 12:00 PM"));

  ResearchTaskCard* error = page->card(QStringLiteral("failed"));
  EXPECT_EQ(error->button(QStringLiteral("research-reschedule"))->text(),
            QStringLiteral("Retry at a new time"));
  // button() returns null for an action the card does not offer. A failed task can be retried but
  // has nothing left to cancel, whereas the scheduled one below does have the button.
  EXPECT_EQ(error->button(QStringLiteral("research-cancel-task")), nullptr);
  EXPECT_EQ(error->findChild<SelectableText*>(QStringLiteral("research-error"))->toPlainText(),
            QStringLiteral("<b>Research timed out.</b>"));
  EXPECT_NE(page->card(QStringLiteral("early"))->button(QStringLiteral("research-cancel-task")), nullptr);
  EXPECT_EQ(page->card(QStringLiteral("late"))->button(QStringLiteral("research-reschedule"))->text(),
            QStringLiteral("Reschedule"));

  page->card(QStringLiteral("early"))->setExpanded(true);
  // Deleting a task asks no question: no dialog is answered here, and the cards go from three to
  // two.
  page->card(QStringLiteral("early"))->button(QStringLiteral("research-delete"))->click();
  QTest::qWait(0);
  EXPECT_EQ(page->cards().size(), 2);
}

TEST_F(ScheduledResearchPageTest, TheEditorKeepsItsRulesAndAskForAFutureTime) {
  auto* page = open();
  page->scheduleButton()->click();
  ResearchEditorDialog* editor = editorOf(page);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Schedule research"));
  // A new task is proposed for ten minutes from now, here 09:10 UTC. The comparison is of moments,
  // so the zone the editor holds the time in does not matter.
  EXPECT_TRUE(editor->dueAt().isAtSameMomentAs(clock_.now() + 10min));

  // The scheme and host are fine; it is the user name and password that make this address
  // unacceptable. The title and question are still empty, so one press has to report all three
  // fields.
  editor->urlField()->setText(QStringLiteral("https://me:pw@shop.test/"));
  editor->saveButton()->click();
  EXPECT_EQ(editor->fieldError(editor->titleField()), QStringLiteral("Enter a title."));
  EXPECT_EQ(editor->fieldError(editor->requestField()), QStringLiteral("Enter a research question."));
  EXPECT_EQ(editor->fieldError(editor->urlField()), QStringLiteral("Enter an HTTP or HTTPS page URL."));

  editor->titleField()->setText(QStringLiteral("  Phones  "));
  editor->requestField()->setPlainText(QStringLiteral("Compare two phones"));
  // Blanks count as no start page, which is saved as an absent address and not as an empty one.
  // The blanks around the title are trimmed as well.
  editor->urlField()->setText(QStringLiteral("   "));
  // The form stays open for eleven minutes, so the 09:10 it proposed is past when the clock reads
  // 09:11. The due time therefore has to be checked again on saving, and nothing may reach the
  // store.
  clock_.advance(11min);
  editor->saveButton()->click();
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->errorLabel()->text(), QStringLiteral("Choose a future time."));
  EXPECT_TRUE(store_->researchTasks().isEmpty());

  // One press asks for the date and then the time, and a new choice takes the old error away. The
  // range offered runs from today to the last day of the fifth year ahead: 2024 + 5 gives 31
  // December 2029.
  editor->timeButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->errorLabel()->isHidden(); }, test::kEventWaitMs));
  EXPECT_EQ(offered_->first, QDate(2024, 5, 1));
  EXPECT_EQ(offered_->last, QDate(2029, 12, 31));
  editor->saveButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return store_->researchTasks().size() == 1; }, test::kEventWaitMs));
  const auto saved = store_->researchTasks()[0];
  EXPECT_EQ(saved->title, QStringLiteral("Phones"));
  EXPECT_FALSE(saved->url.has_value());
  EXPECT_EQ(saved->dueAt, Time::fromUtc({2024, 5, 3, 14, 30, 0, 0}));
  // The stored moment is kept in UTC; the user's zone matters only when it is shown.
  EXPECT_TRUE(saved->dueAt.isUtc());
}

// A scheduled task runs the agent with nobody watching: a start page on this machine or the local network,
// or one whose name has no address (mistyped, or the device offline), is refused when the task is saved.
// The form stays open with everything typed and says which it is under the page's field.
TEST_F(ScheduledResearchPageTest, AStartPageThatIsNotPublicKeepsTheFormOpenAndSaysWhy) {
  const QString local = QStringLiteral("Research needs a valid public webpage.");
  const QString noAddress = QStringLiteral(
      "No address was found for this website's name. Check the address and your internet connection.");
  const struct {
    const char* start;
    QString reason;
  } rows[] = {
      {"http://foo.localhost:8080/", local},
      {"http://localhost.:8080/admin", local},
      {"http://127.0.0.1:8080/", local},
      {"http://router.lan/admin", local},
      {"https://unknown.test/", noAddress},
      // Offline: no name has an address.
      {"https://www.wikipedia.org/", noAddress},
  };
  auto* page = open();
  page->scheduleButton()->click();
  ResearchEditorDialog* editor = editorOf(page);
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor->titleField(), QStringLiteral("Router deals"));
  QTest::keyClicks(editor->requestField(), QStringLiteral("Compare the router deals"));
  // The same form goes through all the rows, so each refusal must leave it open, filled in and
  // with its save button enabled, or the next row could not be tried.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.start);
    editor->urlField()->clear();
    QTest::keyClicks(editor->urlField(), QString::fromLatin1(row.start));
    editor->saveButton()->click();
    // The host is looked up asynchronously, so the reason may come after the click. The expected
    // reason changes between router.lan and unknown.test, so one left over from the row before
    // fails the comparison there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->fieldError(editor->urlField()).isEmpty(); },
                                test::kEventWaitMs));
    EXPECT_EQ(editor->fieldError(editor->urlField()), row.reason);
    EXPECT_EQ(page->editor(), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Router deals"));
    EXPECT_EQ(editor->requestField()->toPlainText(), QStringLiteral("Compare the router deals"));
    EXPECT_EQ(editor->urlField()->text(), QString::fromLatin1(row.start));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
  }
  EXPECT_TRUE(store_->researchTasks().isEmpty());

  // After six refusals the same form must still accept a public page, with the title and question
  // typed at the start. The store held nothing until now, so exactly one task may result.
  editor->urlField()->clear();
  QTest::keyClicks(editor->urlField(), QStringLiteral("https://shop.test/deals"));
  editor->saveButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([page] { return page->editor() == nullptr; }, test::kEventWaitMs));
  ASSERT_EQ(store_->researchTasks().size(), 1);
  const auto saved = store_->researchTasks().first();
  EXPECT_EQ(saved->title, QStringLiteral("Router deals"));
  EXPECT_EQ(saved->request, QStringLiteral("Compare the router deals"));
  EXPECT_EQ(saved->url, QStringLiteral("https://shop.test/deals"));
}

// A task the disk refused to take is not scheduled: the form stays open with everything typed and says so,
// the keys stay on the button that was pressed, and pressing it again once the disk takes the task closes
// the form.
TEST_F(ScheduledResearchPageTest, ASaveThatCannotBeWrittenKeepsTheFormOpenAndSaysSo) {
  auto* page = open();
  // Counts the tasks that were really written: 0 through the first failure, 1 after its retry and
  // through the second failure, then 2.
  qsizetype saved = 0;
  // The empty start page has no host to look up, while shop.test must be resolved before anything
  // is written. Both ways have to end in the same message and the same retry.
  for (const char* start : {"", "https://shop.test/deals"}) {
    SCOPED_TRACE(start);
    page->scheduleButton()->click();
    // Becomes null when the form is destroyed, so the conditions below can ask whether it still
    // exists without touching a dead object.
    const QPointer<ResearchEditorDialog> editor = editorOf(page);
    ASSERT_NE(editor, nullptr);
    // Keyboard focus is checked further down, so the form is made the active window before any
    // input goes in.
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    QTest::keyClicks(editor->titleField(), QStringLiteral("Phones"));
    QTest::keyClicks(editor->requestField(), QStringLiteral("Compare two phones"));
    QTest::keyClicks(editor->urlField(), QString::fromLatin1(start));
    app_.prefs.setFailWrites(true);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Ends on either outcome, the form closing or the error showing, so a wrong close is reported
    // at once by the next assertion and not after the full wait.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !editor || !editor->errorLabel()->isHidden(); }, test::kEventWaitMs));
    ASSERT_TRUE(editor) << "the form closed on a save that was not written";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->errorLabel()->text(),
              QStringLiteral("This change could not be saved. Please try again."));
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Phones"));
    EXPECT_EQ(editor->requestField()->toPlainText(), QStringLiteral("Compare two phones"));
    EXPECT_EQ(editor->urlField()->text(), QString::fromLatin1(start));
    EXPECT_TRUE(editor->titleField()->isEnabled());
    // A task that could not be written must not linger in the store's own list either, or the page
    // would show it as scheduled.
    EXPECT_EQ(store_->researchTasks().size(), saved);

    app_.prefs.setFailWrites(false);
    // The form's own keys: which window is active is the platform's, and a virtual one may move it.
    ASSERT_EQ(editor->focusWidget(), editor->saveButton()) << "the keys left the button that was pressed";
    // Space presses the focused button, so this retries the save from the keyboard without moving
    // the focus. With writes working again, the form closes and the count goes up by one.
    QTest::keyClick(editor->focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->editor(); }, test::kEventWaitMs));
    EXPECT_EQ(store_->researchTasks().size(), ++saved);
  }
}

// The reason reads as an error: in the error colour, on the panel surface the app's style gives every
// dialog, where a label's text is otherwise drawn in the button text colour.
TEST_F(ScheduledResearchPageTest, TheReasonUnderTheStartPageShowsInTheErrorColour) {
  auto* page = open();
  page->scheduleButton()->click();
  ResearchEditorDialog* editor = editorOf(page);
  ASSERT_NE(editor, nullptr);
  // setStyle() does not take ownership. The guard below is declared later and so runs first,
  // taking the style off the editor before this local is destroyed. It goes through a QPointer
  // because the editor may be gone by then.
  varnel::design::AppStyle style;
  const QPointer<ResearchEditorDialog> styled = editor;
  const auto unstyle = qScopeGuard([&styled] {
    if (styled) styled->setStyle(nullptr);
  });
  editor->setStyle(&style);
  editor->titleField()->setText(QStringLiteral("Router deals"));
  editor->requestField()->setPlainText(QStringLiteral("Compare the router deals"));
  editor->urlField()->setText(QStringLiteral("https://unknown.test/"));
  editor->saveButton()->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !editor->fieldError(editor->urlField()).isEmpty(); }, test::kEventWaitMs));
  QLabel* reason = nullptr;
  // fieldError() gives only the text, so the label that draws it is found by that text. The
  // visibility check skips a hidden label with the same words.
  for (QLabel* label : editor->findChildren<QLabel*>()) {
    if (label->isVisible() && label->text() == editor->fieldError(editor->urlField())) reason = label;
  }
  ASSERT_NE(reason, nullptr);
  const QColor error = varnel::browser::page_kit::error(editor);
  const QImage shot = reason->grab().toImage();
  // Glyph edges blend into the background, so a single pixel close to the error colour is enough.
  // Close means that the red, green and blue differences add up to less than 24: 10 + 8 + 5 = 23
  // passes, 8 + 8 + 8 does not. Both loops stop at the first match.
  bool inErrorColour = false;
  for (int y = 0; y < shot.height() && !inErrorColour; ++y) {
    for (int x = 0; x < shot.width() && !inErrorColour; ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      inErrorColour = std::abs(pixel.red() - error.red()) + std::abs(pixel.green() - error.green()) +
                          std::abs(pixel.blue() - error.blue()) <
                      24;
    }
  }
  EXPECT_TRUE(inErrorColour);
}

TEST_F(ScheduledResearchPageTest, TextPastTheQuestionLimitIsDroppedWhereItWentIn) {
  auto* page = open();
  page->scheduleButton()->click();
  ResearchEditorDialog* editor = editorOf(page);
  ASSERT_NE(editor, nullptr);
  QPlainTextEdit* request = editor->requestField();
  // The question holds at most 2000 characters. 1998 plus the three inserted makes 2001, so one
  // has to go, and it must be the z just inserted, not an a from the end: 5 + 2 + 1993 = 2000. The
  // cursor stays behind the y, at 7.
  request->setPlainText(QString(1998, QLatin1Char('a')));
  QTextCursor cursor = request->textCursor();
  cursor.setPosition(5);
  request->setTextCursor(cursor);
  request->insertPlainText(QStringLiteral("xyz"));
  EXPECT_EQ(request->toPlainText(),
            QString(5, QLatin1Char('a')) + QStringLiteral("xy") + QString(1993, QLatin1Char('a')));
  EXPECT_EQ(request->textCursor().position(), 7);
}

TEST_F(ScheduledResearchPageTest, ReschedulingDropsTheAnswerAndASourceOpensInTheBrowser) {
  AutomationResearchTask done = task(QStringLiteral("done"), clock_.now() - 1h, AutomationStatus::complete);
  done.output = QStringLiteral("Phone A costs less.");
  done.completedAt = clock_.now() - 30min;
  done.sources = {QStringLiteral("https://shop.test/a")};
  test::runTask(store_->saveResearchTask(done));
  auto* page = open();
  ResearchTaskCard* card = page->card(QStringLiteral("done"));
  card->setExpanded(true);
  EXPECT_EQ(
      card->findChild<varnel::browser::AnswerMarkdownView*>(QStringLiteral("research-output"))->plainText(),
      QStringLiteral("Phone A costs less."));

  card->button(QStringLiteral("research-reschedule"))->click();
  ResearchEditorDialog* editor = editorOf(page);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Reschedule research"));
  // The old due time is an hour past and would be refused, so the editor proposes ten minutes from
  // now, just as it does for a new task.
  EXPECT_TRUE(editor->dueAt().isAtSameMomentAs(clock_.now() + 10min));
  // The form says that the old answer will be replaced before the user saves, since saving removes
  // both the answer and its sources.
  EXPECT_NE(editor->findChild<QLabel*>(QStringLiteral("research-replaces-answer")), nullptr);
  editor->saveButton()->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return store_->researchTask(QStringLiteral("done"))->status == AutomationStatus::scheduled; },
      test::kEventWaitMs));
  EXPECT_FALSE(store_->researchTask(QStringLiteral("done"))->output.has_value());
  EXPECT_TRUE(store_->researchTask(QStringLiteral("done"))->sources.isEmpty());

  // The local record still holds its answer and source. Saving it under the same id puts the
  // finished task back in place of the rescheduled one, so that there is a source to press.
  test::runTask(store_->saveResearchTask(done));
  QTest::qWait(0);
  page->card(QStringLiteral("done"))->setExpanded(true);
  // The card is looked up again, since the saves in between may have replaced the one fetched
  // earlier. Pressing the source closes the page, with the address as its result.
  page->card(QStringLiteral("done"))->button(QStringLiteral("research-source"))->click();
  ASSERT_TRUE(pageClosed());
  EXPECT_EQ(result(), QStringLiteral("https://shop.test/a"));
}

TEST_F(ScheduledResearchPageTest, DatesAreWrittenInTheUsersZoneAndLocale) {
  // Zone and locale are changed apart from each other because they govern different things: the
  // zone moves the hour, as Berlin is two hours ahead of UTC in May, while the locale picks the
  // names, the order and the 24-hour form. The fixture's destructor puts the locale back.
  clock_.setTimeZone(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Stored in UTC, as the editor saves it: 10:00 UTC is noon in Berlin.
  test::runTask(store_->saveResearchTask(task(QStringLiteral("berlin"), clock_.now().toUtc() + 1h)));
  auto* page = open();
  EXPECT_EQ(statusOf(page->card(QStringLiteral("berlin"))),
            QStringLiteral("Scheduled · Mi., 1. Mai · 12:00"));
}

TEST_F(ScheduledResearchPageTest, TheTimePickerWritesTheTimeAsTheUsersLocaleDoes) {
  struct Case {
    QLocale locale;
    const char* shown;
  };
  const Case cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "2:30 PM"},
                        {QLocale(QLocale::German, QLocale::Germany), "14:30"}};
  for (const Case& c : cases) {
    QLocale::setDefault(c.locale);
    // Each locale gets its own parent, so the search below cannot find the picker of the round
    // before.
    QWidget parent;
    parent.show();
    // The outer optional says whether the coroutine has finished, the inner one is what the picker
    // returned. The coroutine shares ownership, so it can still write its result if an assertion
    // ends the test early.
    auto picked = std::make_shared<std::optional<std::optional<QTime>>>();
    // Everything is passed as a parameter because the coroutine keeps copies of its parameters,
    // while captures would live in the lambda object, which is gone at the end of this statement.
    // The coroutine runs on although its task is dropped.
    [](QWidget* parent, std::shared_ptr<std::optional<std::optional<QTime>>> picked) -> QCoro::Task<> {
      *picked = co_await ResearchTimePickers::dialogs().pickTime(parent, QTime(14, 30));
    }(&parent, picked);
    QTimeEdit* field = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (field = parent.findChild<QTimeEdit*>(QStringLiteral("research-time-picker"))); },
        test::kEventWaitMs));
    EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
    qobject_cast<QDialog*>(field->window())->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked->has_value(); }, test::kEventWaitMs));
    EXPECT_EQ(**picked, QTime(14, 30));
  }
}

// A picker opens under its field, or above it at the foot of the screen, and never off the screen.
TEST(ResearchTimePickersTest, APickerOpensBesideItsField) {
  // The picker is 300 by 300 and keeps a gap of 6. Under the first field that gives 200 + 48 + 6 =
  // 254. For the second, 754 + 300 passes the screen's 800, so it goes above, at 700 - 6 - 300 =
  // 394. For the third, 1200 + 300 passes 1280, so its left edge moves to 1280 - 300 = 980.
  const QRect screen(0, 0, 1280, 800);
  const struct {
    QRect field;
    QPoint at;
  } cases[] = {
      {{100, 200, 240, 48}, {100, 254}},  // under the field, its left edge aligned
      {{100, 700, 240, 48}, {100, 394}},  // no room below: above it
      {{1200, 200, 60, 48}, {980, 254}},  // kept on the screen at its right edge
  };
  for (const auto& c : cases) EXPECT_EQ(pickerPosition(c.field, {300, 300}, screen), c.at) << c.field.y();
}

// The calendar opens beside the time field it belongs to, and the days before the first one it offers
// read as not offered, weekends included.
TEST_F(ScheduledResearchPageTest, TheDatePickerOpensBesideItsFieldAndOffersNoPastDay) {
  QWidget window;
  window.setGeometry(50, 50, 900, 700);
  auto* field = new QPushButton(QStringLiteral("Wed, Jun 17 · 2:30 PM"), &window);
  field->setGeometry(300, 120, 220, 40);
  window.show();
  // The field's place on the screen is read below, so the window has to be up first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test::kEventWaitMs));
  const QDate today(2026, 6, 17);
  auto picked = std::make_shared<std::optional<std::optional<QDate>>>();
  [](QWidget* field, QDate today,
     std::shared_ptr<std::optional<std::optional<QDate>>> picked) -> QCoro::Task<> {
    *picked = co_await ResearchTimePickers::dialogs().pickDate(
        field, scheduled_research::DateRange{today, today.addYears(5), today});
  }(field, today, picked);
  QCalendarWidget* calendar = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (calendar = window.findChild<QCalendarWidget*>(QStringLiteral("research-date-picker"))); },
      test::kEventWaitMs));
  const QRect fieldOnScreen(field->mapToGlobal(QPoint()), field->size());
  // QRect::bottom() is the last row inside the rectangle, one less than top plus height. Adding 7
  // therefore leaves the same gap of 6 that pickerPosition() keeps.
  EXPECT_EQ(calendar->window()->pos(), QPoint(fieldOnScreen.left(), fieldOnScreen.bottom() + 7));

  const QColor notOffered = calendar->palette().color(QPalette::Disabled, QPalette::Text);
  // Yesterday, a Sunday and the first of the month. The Sunday matters because a calendar widget
  // gives weekends a colour of their own, which must not win over the colour of days that are not
  // offered.
  for (const QDate& day : {today.addDays(-1), QDate(2026, 6, 14), QDate(2026, 6, 1)})
    EXPECT_EQ(calendar->dateTextFormat(day).foreground().color(), notOffered) << day.toString().toStdString();
  EXPECT_NE(calendar->dateTextFormat(today).foreground().color(), notOffered);
  // Asking for a day before the range leaves the calendar on today, so accepting the dialog cannot
  // return a past date.
  calendar->setSelectedDate(today.addDays(-2));
  EXPECT_EQ(calendar->selectedDate(), today);
  qobject_cast<QDialog*>(calendar->window())->accept();
  ASSERT_TRUE(QTest::qWaitFor([&] { return picked->has_value(); }, test::kEventWaitMs));
  EXPECT_EQ(**picked, today);
}

TEST_F(ScheduledResearchPageTest, AnAnswerReadsAsTheAssistantWritesItAndOnlyItsWebLinksOpen) {
  AutomationResearchTask done = task(QStringLiteral("done"), clock_.now() - 1h, AutomationStatus::complete);
  // Holds a heading, a table, bold text, a web link and a script link, so one answer covers each
  // kind of markup checked below.
  done.output = QStringLiteral(
      "## What I found\n\n| Phone | Price |\n|---|---|\n| A | $199 |\n\n"
      "Phone **A** is [cheaper](https://shop.test/a); [run](javascript:alert(1)).");
  done.completedAt = clock_.now() - 30min;
  test::runTask(store_->saveResearchTask(done));
  auto* page = open();
  ResearchTaskCard* card = page->card(QStringLiteral("done"));
  card->setExpanded(true);
  auto* answer = card->findChild<varnel::browser::AnswerMarkdownView*>(QStringLiteral("research-output"));
  ASSERT_NE(answer, nullptr);
  const QString shown = answer->plainText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("What I found"))) << shown.toStdString();
  // None of these marks may survive in the text shown. The last one is a table row still written
  // with its bars, which would mean that the table was not recognised.
  for (const char* markup : {"##", "|---|", "**", "](", "| A |"})
    EXPECT_FALSE(shown.contains(QString::fromLatin1(markup))) << markup << " in " << shown.toStdString();
  // An answer is shown in several pieces, so the tables are counted over all of them. Each frame
  // directly below a document's root adds one if it is a table; exactly one must be a real table.
  int tables = 0;
  for (varnel::browser::AnswerTextView* piece : answer->pieces()) {
    for (QTextFrame* frame : piece->document()->rootFrame()->childFrames())
      tables += qobject_cast<QTextTable*>(frame) != nullptr;
  }
  EXPECT_EQ(tables, 1);

  varnel::browser::AnswerTextView* text = answer->pieces().last();
  // The signal is sent by hand, so the page's own check of the scheme is tested whether or not the
  // text made a link of this address.
  emit text->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
  // Gives a wrong close the chance to happen before the check that the page is still open.
  QTest::qWait(0);
  EXPECT_FALSE(closed_->has_value());
  emit text->anchorClicked(QUrl(QStringLiteral("https://shop.test/a")));
  ASSERT_TRUE(pageClosed());
  EXPECT_EQ(result(), QStringLiteral("https://shop.test/a"));
}

TEST_F(ScheduledResearchPageTest, ALongTitleAnswerAndSourceStayWithinTheWindow) {
  AutomationResearchTask done = task(QStringLiteral("long"), clock_.now() - 1h, AutomationStatus::complete);
  // These texts have no spaces, so there is no word boundary to wrap at. A label that insisted on
  // its full line would force the card as wide as the text.
  done.title = QString(160, QLatin1Char('T'));
  done.output = QString(16000, QLatin1Char('o'));
  done.completedAt = clock_.now() - 30min;
  done.sources = {QStringLiteral("https://shop.test/") + QString(2000, QLatin1Char('p'))};
  test::runTask(store_->saveResearchTask(done));
  auto* page = open();
  ResearchTaskCard* card = page->card(QStringLiteral("long"));
  card->setExpanded(true);
  QTest::qWait(0);
  // Wider content would push the actions out of sight behind a sideways scroll.
  EXPECT_LE(card->minimumSizeHint().width(), 400);
  // The check before bounds the width the card asks for; this one bounds the width the layout
  // actually gave it.
  EXPECT_LE(card->width(), page->width());
}

// The header takes the mouse over the title: resting on an elided title shows its whole wording there.
TEST_F(ScheduledResearchPageTest, AnElidedTitleTellsItsWholeWordingWhereThePointerRests) {
  AutomationResearchTask longTask = task(QStringLiteral("long"), clock_.now() + 1h);
  longTask.title = QStringLiteral(
      "Compare the prices of the three phones on the shop's site, with delivery to the island, every "
      "Monday morning before the sales open");
  test::runTask(store_->saveResearchTask(longTask));
  auto* page = open();
  ResearchTaskCard* card = page->card(QStringLiteral("long"));
  QTest::qWait(0);
  auto* title = card->findChild<varnel::design::ElidedLabel*>(QStringLiteral("research-title"));
  // U+2026 is the ellipsis. The title must really be cut short here, or the tooltip would have
  // nothing to add and the rest would prove little.
  ASSERT_TRUE(title->shownLines().join(QString()).endsWith(QChar(0x2026)));
  // childAt() returns the widget that would get the mouse at the title's centre, which need not be
  // the title itself. The point has to be in the card's coordinates.
  QWidget* under = card->childAt(title->mapTo(card, title->rect().center()));
  ASSERT_NE(under, nullptr);
  QString tip;
  // Qt offers a tooltip request to the widget under the pointer and then to its parents until one
  // has a tip. The loop climbs the same way and stops at the first.
  for (QWidget* at = under; at && tip.isEmpty(); at = at->parentWidget()) tip = at->toolTip();
  EXPECT_EQ(tip, longTask.title);
}

TEST_F(ScheduledResearchPageTest, AChangeThatCannotBeSavedSaysSoAndUnreadRecordsOfferAnotherTry) {
  test::runTask(store_->saveResearchTask(task(QStringLiteral("t"), clock_.now() + 1h)));
  auto* page = open();
  // Writes start to fail only after the task is stored and the page is open, so the cancellation
  // is the change that gets refused.
  app_.prefs.setFailWrites(true);
  page->card(QStringLiteral("t"))->setExpanded(true);
  page->card(QStringLiteral("t"))->button(QStringLiteral("research-cancel-task"))->click();
  ASSERT_TRUE(
      QTest::qWaitFor([page] { return page->messages()->shownText() == ScheduledResearchPage::kSaveFailed; },
                      test::kEventWaitMs));
  // The store must not run ahead of the disk: after a refused write the task is still scheduled,
  // as it was last saved.
  EXPECT_EQ(store_->researchTask(QStringLiteral("t"))->status, AutomationStatus::scheduled);

  // Puts text that is not valid JSON straight under the store's key, past the store itself, as a
  // damaged file would.
  app_.prefs.setRaw(QString::fromLatin1(varnel::services::BrowserAutomationStore::kPublicKey),
                    foundation::Json("{broken"));
  auto unread = std::make_shared<varnel::services::BrowserAutomationStore>(
      app_.held.source(), std::make_shared<foundation::MemorySecureStorage>());
  // open() uses store_, so a new store takes its place. The earlier one has already loaded its
  // records and would not show the failed read.
  store_ = unread;
  auto* second = open();
  auto* error = second->findChild<QLabel*>(QStringLiteral("research-load-error"));
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->text(),
            QStringLiteral("Saved automation records could not be read. The original data was retained."));
  // Records that could not be read must not look like an empty list, or the user would think that
  // nothing was ever saved.
  EXPECT_FALSE(second->findChild<QLabel*>(QStringLiteral("research-empty"))->isVisible());
}

// The texts of a watch's or reminder's card: title, page or time, status, error.
QStringList checkTexts(SavedCheckCard* card) {
  QStringList texts;
  for (const char* name : {"saved-check-title", "saved-check-place", "saved-check-status"}) {
    texts.append(card->findChild<varnel::design::ElidedLabel*>(QString::fromLatin1(name))->text());
  }
  // The error is added only when its label exists, so a result of exactly three texts also shows
  // that the card has no error.
  if (auto* error = card->findChild<QLabel*>(QStringLiteral("saved-check-error")))
    texts.append(error->text());
  return texts;
}

// A restock watch made from an answer, checked once, and a reminder: both are listed; the watch is
// removed after a confirmation and its page is never read again.
TEST_F(ScheduledResearchPageTest, WatchesAndRemindersAreListedAndARemovedWatchIsNeverCheckedAgain) {
  // The timers share the test's clock, and the runner options below keep a plain pointer to them,
  // so they are declared before the runner.
  foundation::async::FakeTimerSource timers(&clock_);
  int reads = 0;
  varnel::services::BrowserAutomationRunnerOptions options;
  options.timers = &timers;
  // Stands in for loading the page: each call is counted and reports the same text. The counter is
  // captured by reference and is the test's evidence that no further read takes place.
  options.observe = [&reads](auto) -> QCoro::Task<varnel::services::PageObservation> {
    ++reads;
    co_return varnel::services::PageObservation{QStringLiteral("Sold out"), std::nullopt, std::nullopt,
                                                false};
  };
  // Notifications are swallowed, since this test looks only at the cards and the number of reads.
  options.notify = [](varnel::services::AutomationNotification) -> QCoro::Task<> { co_return; };
  auto runner = std::make_shared<varnel::services::BrowserAutomationRunner>(store_, options);
  varnel::services::AutomationWatch restock;
  restock.id = QStringLiteral("w");
  restock.name = QStringLiteral("Phone <b>X</b>");
  restock.url = QStringLiteral("https://shop.test/phone");
  restock.kind = varnel::services::AutomationWatchKind::restock;
  test::runTask(store_->saveWatch(restock));
  test::runTask(runner->checkWatch(QStringLiteral("w")));
  ASSERT_EQ(reads, 1);
  varnel::services::AutomationReminder call;
  call.id = QStringLiteral("r");
  call.title = QStringLiteral("Call the shop");
  call.url = QStringLiteral("https://shop.test/contact");
  call.dueAt = clock_.now() + 3h;
  test::runTask(store_->saveReminder(call));

  auto* page = open();
  ASSERT_EQ(page->checkCards().size(), 2);
  EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("saved-watches-heading"))->isVisible());
  EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("saved-reminders-heading"))->isVisible());
  // The tags in the name are shown as typed. The watch was checked once at 09:00, hence its status
  // line; the reminder is due three hours later, at 12:00.
  EXPECT_EQ(checkTexts(page->checkCard(QStringLiteral("watch-w"))),
            (QStringList{QStringLiteral("Phone <b>X</b>"), QStringLiteral("https://shop.test/phone"),
                         QStringLiteral("No change · Last checked Wed, May 1 · 9:00 AM")}));
  EXPECT_EQ(checkTexts(page->checkCard(QStringLiteral("reminder-r"))),
            (QStringList{QStringLiteral("Call the shop"),
                         QStringLiteral("Due Wed, May 1 · 12:00 PM · https://shop.test/contact"),
                         QStringLiteral("Scheduled")}));

  // The question is declined first and confirmed second, so the same card has to survive a "no"
  // and go on a "yes".
  for (const bool confirm : {false, true}) {
    page->checkCard(QStringLiteral("watch-w"))->removeButton()->click();
    QMessageBox* box = question(QStringLiteral("remove-watch-dialog"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Remove page watch?"));
    answer(box, confirm);
    // With confirm false the condition asks that the watch is still there; with true, that it is
    // gone. One expression serves both rounds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (store_->watch(QStringLiteral("w")) == nullptr) == confirm; },
                                test::kEventWaitMs));
    QTest::qWait(0);
  }
  // The store drops the watch before the page need have redrawn, so the cards are polled
  // separately. With the last watch gone its heading hides, while the reminder stays.
  ASSERT_TRUE(QTest::qWaitFor([page] { return page->checkCards().size() == 1; }, test::kEventWaitMs));
  EXPECT_NE(page->checkCard(QStringLiteral("reminder-r")), nullptr);
  EXPECT_FALSE(page->findChild<QLabel*>(QStringLiteral("saved-watches-heading"))->isVisible());

  // A day passes and the due work is run by hand. The reminder has fallen due in that time, but
  // the removed watch must add nothing to the one read made earlier.
  clock_.advance(24h);
  test::runTask(runner->runDue());
  EXPECT_EQ(reads, 1);
  // Ends the runner while the timer source it points to still exists.
  runner->dispose();
}

// A watch whose stored address is no page address (the file was changed outside the app) is never
// checked, and the store cannot save a status for it: its card says why instead of "Scheduled".
TEST(SavedCheckRules, AWatchThatCannotBeCheckedSaysSo) {
  varnel::services::AutomationWatch watch;
  watch.id = QStringLiteral("w");
  watch.name = QStringLiteral("Router");
  watch.status = AutomationStatus::scheduled;
  // A host label ending in a hyphen, a scheme other than HTTP or HTTPS, and an address with a user
  // name. The record itself says scheduled in all three cases; watchView() has to judge the
  // address and replace that status, with the reason as its error.
  for (const char* url : {"https://trail-.example.com/", "ftp://example.com/", "https://user@example.com/"}) {
    watch.url = QString::fromLatin1(url);
    const scheduled_research::SavedCheckView view = scheduled_research::watchView(watch);
    EXPECT_EQ(view.status, QStringLiteral("Needs attention · Not checked yet")) << url;
    EXPECT_EQ(view.error, QStringLiteral("This watch has no valid page address, so it cannot be checked."))
        << url;
  }
  // The percent sign is not followed by two hexadecimal digits, yet the address still counts as a
  // page address, so the watch keeps its ordinary status.
  watch.url = QStringLiteral("https://shop.example/sale/50%off");
  EXPECT_EQ(scheduled_research::watchView(watch).status, QStringLiteral("Scheduled · Not checked yet"));
}

}  // namespace
