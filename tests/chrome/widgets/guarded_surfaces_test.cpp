/*
 * Presses the granting button of browser questions, dialogs, bars and task cards with synthetic
 * clicks and keys, and checks when a press counts and when it is refused. A table of cases builds
 * the surfaces and returns one small record for each: window, button and a probe that tells
 * whether the grant went through, so one loop can drive very different widgets. Guard time runs on
 * a fake clock that moves when a test advances it, while window activation, focus and coroutine
 * results are awaited on the real event loop. A press right after a surface shows therefore
 * happens at fake time zero for it, however long the real wait took.
 */
#include "event_wait.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "person_pointer.h"
#include "quiet_start.h"
#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/agent/assistant_permission_request.h"
#include "varnel/browser/widgets/assistant/assistant_permission_host.h"
#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"
#include "varnel/browser/widgets/assistant/task_progress_card.h"
#include "varnel/browser/widgets/download_request_dialogs.h"
#include "varnel/browser/widgets/form_review_dialog.h"
#include "varnel/browser/widgets/page_dialog_guard.h"
#include "varnel/browser/widgets/page_question_bar.h"
#include "varnel/browser/widgets/page_question_sheet.h"
#include "varnel/browser/widgets/popup_blocked_bar.h"
#include "varnel/browser/widgets/question_dialog.h"
#include "varnel/browser/widgets/save_form_details_dialog.h"
#include "varnel/browser/widgets/script_dialog_panel.h"
#include "varnel/browser/widgets/surface_guard_notice.h"
#include "varnel/browser/widgets/surface_guard_rules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using varnel::browser::SurfaceGuardRules;

// What a surface a page brought about shows: the window it is in (its own for a dialog), the button that does
// what the page asked, and whether that button was pressed.
struct Shown {
  // Becomes null when the widget is destroyed, so a dialog that deletes itself on closing leaves
  // no dangling pointer here.
  QPointer<QWidget> window;
  // Null, like the window, in a default-constructed record. That is how the helpers report that a
  // surface did not come up, and the tests assert on both pointers before pressing anything.
  QPointer<QAbstractButton> button;
  // Reads state held by shared pointers and not the widget itself, so it can still be called after
  // the surface has closed. It is true for the granting answer alone: a question still open and a
  // question declined both read as false.
  std::function<bool()> pressed;
};

// The dialog named `key` once it shows and has the keyboard, with its button named `button`.
Shown dialogNamed(QWidget& window, const QString& key, const QString& button, std::function<bool()> pressed) {
  // Captured by reference in both waits below: the first one fills it in, the second compares it
  // with the active window.
  QDialog* dialog = nullptr;
  const bool shown = QTest::qWaitFor(
      [&] {
        // The search is repeated on every poll because the dialog may be created later than this
        // call. It goes through the children of the window, so the dialog has to be parented
        // there, and it must be visible as well as exist.
        dialog = window.findChild<QDialog*>(key);
        return dialog && dialog->isVisible();
      },
      test::kEventWaitMs);
  // The second wait runs only when the first succeeded, so it never compares against a dialog that
  // was not found. An empty record is returned on failure because the fatal gtest assertions need
  // a function returning void; the caller asserts instead.
  if (!shown || !QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }, test::kEventWaitMs))
    return {};
  // With a null button name findChild matches any button, so a caller that passes QString() has to
  // set the button itself afterwards.
  return {dialog, dialog->findChild<QAbstractButton*>(button), std::move(pressed)};
}

// The window the surfaces come up in, a page inside it, and the clock the test moves.
class GuardedSurfacesTest : public ::testing::Test {
 protected:
  // The page starts 60 pixels down and is 640 high, which fills the 700 pixel window to its lower
  // edge and leaves a strip on top.
  void SetUp() override {
    window_.resize(900, 700);
    page_ = new QWidget(&window_);
    page_->setGeometry(0, 60, 900, 640);
    window_.show();
    window_.activateWindow();
    // A fatal failure here keeps the test body from running, since the later waits depend on
    // windows becoming active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // The window told, as the window system tells it, that the user went to another program and came back.
  static void leaveAndComeBack(QWidget* window) {
    // sendEvent delivers directly, so both events have been handled when this returns and no fake
    // time passes between them. The window really stays active in QApplication's eyes; only the
    // receiving widget and those watching it learn of the change.
    QEvent away(QEvent::WindowDeactivate);
    QApplication::sendEvent(window, &away);
    QEvent back(QEvent::WindowActivate);
    QApplication::sendEvent(window, &back);
  }

  // The order of these members matters. The clock comes before the timer source that points to it,
  // and each override comes after the object it installs, so on destruction an override ends
  // before its object goes. The window is declared after them and thus destroyed first, taking its
  // remaining child surfaces with it while the fake time is still in place.
  foundation::FakeClock clock_{test::quietStart()};
  foundation::ClockOverride clockOverride_{clock_};
  // Tied to the clock above; the tests move time through this object and do not touch the clock
  // directly.
  foundation::async::FakeTimerSource timers_{&clock_};
  foundation::async::TimerSourceOverride timersOverride_{timers_};
  QWidget window_;
  // Owned by the window as its child, so nothing here deletes it.
  QWidget* page_ = nullptr;
};

// The agent's card for a task that waits on the user with `input`, the reply `heldReply` held back, in
// `window`, and its button named `button`, whose press `answered` notes.
Shown taskCard(
    QWidget& window, varnel::AiTaskInputKind kind, const QString& button,
    const std::optional<QString>& heldReply,
    const std::function<void(varnel::browser::TaskCardActions&, std::function<void()>)>& answering) {
  // The card is given a task that waits for the user, with the kind of input chosen by the caller.
  // The question text is the same for each kind, so the kind, the held reply and the callback are
  // what tell the cases apart.
  varnel::AiTaskProgress progress;
  progress.taskId = QStringLiteral("task-1");
  progress.status = varnel::AiTaskStatus::waitingForUser;
  progress.pendingInput = varnel::AiTaskInput{kind, QStringLiteral("What is the code?"), {}, {}};
  auto answered = std::make_shared<bool>(false);
  varnel::browser::TaskCardActions actions;
  // The caller decides which action sets the flag, and the other callbacks stay unset, so the flag
  // proves that the intended action ran. This has to happen before the actions are moved into the
  // card.
  answering(actions, [answered] { *answered = true; });
  auto* card = new varnel::browser::TaskProgressCard(progress, true, std::nullopt, heldReply,
                                                     std::move(actions), std::nullopt, &window);
  card->setGeometry(0, 100, 600, 500);
  card->show();
  // The card is a child widget and not a window, so the window reported is the one it sits in;
  // that is where activation events go.
  return {&window, card->findChild<QAbstractButton*>(button), [answered] { return *answered; }};
}

// A page's file picker, as the host opens it for an <input type=file>, in `folder` with `file` selected,
// handed to the guard before it shows; `accepted` notes whether it chose a file.
QFileDialog* pagePicker(QWidget& window, const QString& folder, const QString& file,
                        std::shared_ptr<bool> accepted) {
  auto* picker = new QFileDialog(&window, QString(), folder);
  picker->setObjectName(QStringLiteral("page-file-picker"));
  // Qt's own dialog is made of child widgets, which lets the tests find its button box, name field
  // and file list. A native dialog would offer none of them.
  picker->setOption(QFileDialog::DontUseNativeDialog);
  picker->setFileMode(QFileDialog::ExistingFile);
  // With an empty name nothing is preselected and the name field starts out empty, which the
  // typing test relies on.
  if (!file.isEmpty()) picker->selectFile(file);
  // The connection holds its own share of the flag, so the flag lives at least as long as the
  // picker.
  QObject::connect(picker, &QDialog::accepted, [accepted] { *accepted = true; });
  varnel::browser::PageDialogGuard::guard(picker);
  // open() returns at once, unlike exec(), so the test can go on to send input while the picker is
  // up.
  picker->open();
  return picker;
}

// Finds the button by its role in the button box, which does not depend on its label. Returns null
// when there is no box or no accepting button, and the test's assertion on the button then fails.
QAbstractButton* acceptButtonOf(QFileDialog* picker) {
  auto* box = picker->findChild<QDialogButtonBox*>();
  if (!box) return nullptr;
  for (QAbstractButton* button : box->buttons()) {
    if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button;
  }
  return nullptr;
}

// One row of the table. The name labels failures and is also how the keyboard test picks its rows,
// so renaming a case means changing the list there too. The function runs when a test calls it, so
// building the table shows nothing yet.
struct SurfaceCase {
  const char* name;
  std::function<Shown(QWidget& window, QWidget* page)> show;
};

// Every surface the browser shows because a page did something, each with the button that does what the page
// asked.
std::vector<SurfaceCase> surfaceCases() {
  return {
      {"a page's confirm",
       [](QWidget& window, QWidget* page) -> Shown {
         // Empty until the coroutine below has finished, which lets the probe tell a pending
         // question from an answered one.
         auto answer = std::make_shared<std::optional<webview_windows::ScriptDialogAnswer>>();
         // The coroutine lambdas in this table take what they need as parameters and capture
         // nothing. Parameters are copied into the coroutine frame, while captures would live in
         // the temporary lambda object, which is gone after this statement although the coroutine
         // is still suspended.
         [](QPointer<QWidget> page,
            std::shared_ptr<std::optional<webview_windows::ScriptDialogAnswer>> answer) -> QCoro::Task<> {
           *answer = co_await varnel::browser::ScriptDialogPanel::ask(
               page, {webview_windows::ScriptDialogKind::confirm, QStringLiteral("Subscribe?"), {}, {}});
         }(page, answer);
         // A QCoro task starts running at once and returns here when it first suspends, so the
         // panel can be looked up without a wait. If it is not there, the empty record fails the
         // test's assertion.
         auto* panel = page->findChild<varnel::browser::ScriptDialogPanel*>();
         if (!panel) return {};
         // Being answered is not enough: a dismissed confirm also yields an answer, but one that
         // is not accepted.
         return {&window, panel->okButton(), [answer] { return answer->has_value() && (*answer)->accepted; }};
       }},
      {"a page's file to save",
       [](QWidget& window, QWidget* page) -> Shown {
         auto* sheet = new varnel::browser::PageQuestionSheet(
             page, {QStringLiteral("page-file-dialog"), QStringLiteral("Save this page’s file?"),
                    QStringLiteral("a.bin"), QStringLiteral("Cancel"), QStringLiteral("Save file")});
         // The outer optional says whether the coroutine has finished, the inner one carries the
         // answer, which may itself be absent. Finished with true counts as pressed; finished with
         // false or with no answer compares unequal to true and does not.
         auto answer = std::make_shared<std::optional<std::optional<bool>>>();
         // Started before the sheet opens, so the coroutine is already waiting when the sheet can
         // first be pressed.
         [](QPointer<varnel::browser::PageQuestionSheet> sheet,
            std::shared_ptr<std::optional<std::optional<bool>>> answer) -> QCoro::Task<> {
           *answer = co_await sheet->answer();
         }(sheet, answer);
         sheet->open();
         // The button is found under the key given to the sheet with "-yes" added, so the two
         // strings have to change together.
         return {&window, sheet->findChild<QAbstractButton*>(QStringLiteral("page-file-dialog-yes")),
                 [answer] { return answer->has_value() && **answer == true; }};
       }},
      {"a site's permission request",
       [](QWidget& window, QWidget*) -> Shown {
         auto answer = std::make_shared<std::optional<std::optional<bool>>>();
         [](QPointer<QWidget> parent,
            std::shared_ptr<std::optional<std::optional<bool>>> answer) -> QCoro::Task<> {
           *answer = co_await varnel::browser::askQuestion(
               parent, {QStringLiteral("site-permission-dialog"), QStringLiteral("Allow camera?"),
                        QStringLiteral("https://a.example requests camera access."), QStringLiteral("Block"),
                        QStringLiteral("Allow once")});
         }(&window, answer);
         // The key is the one passed to askQuestion above, and the button name is that key
         // followed by "-yes".
         return dialogNamed(window, QStringLiteral("site-permission-dialog"),
                            QStringLiteral("site-permission-dialog-yes"),
                            [answer] { return answer->has_value() && **answer == true; });
       }},
      {"the warning before a file that can run code",
       [](QWidget& window, QWidget*) -> Shown {
         auto answer = std::make_shared<std::optional<std::optional<bool>>>();
         [](QPointer<QWidget> parent,
            std::shared_ptr<std::optional<std::optional<bool>>> answer) -> QCoro::Task<> {
           *answer = co_await varnel::browser::DownloadRequestDialogs::confirmDangerous(
               parent, QStringLiteral("http://a.example/x.sh"), QStringLiteral("x.sh"));
         }(&window, answer);
         return dialogNamed(window, QStringLiteral("dangerous-download-dialog"),
                            QStringLiteral("dangerous-download-dialog-confirm"),
                            [answer] { return answer->has_value() && **answer == true; });
       }},
      {"Save file",
       [](QWidget& window, QWidget*) -> Shown {
         // Two layers again: finished or not, and a location or none. The probe accepts any
         // location, as the test is about whether the press got through and not about the path.
         auto answer = std::make_shared<std::optional<std::optional<QString>>>();
         [](QPointer<QWidget> parent,
            std::shared_ptr<std::optional<std::optional<QString>>> answer) -> QCoro::Task<> {
           *answer = co_await varnel::browser::DownloadRequestDialogs::askSaveLocation(
               parent, QStringLiteral("/tmp/Downloads"), QStringLiteral("notes.csv"));
         }(&window, answer);
         return dialogNamed(window, QStringLiteral("save-location-dialog"),
                            QStringLiteral("save-location-dialog-confirm"),
                            [answer] { return answer->has_value() && answer->value().has_value(); });
       }},
      {"a page's file picker",
       [](QWidget& window, QWidget*) -> Shown {
         // Static because the picker goes on showing this folder after the function has returned.
         // A local one would delete the directory on return, before the test gets to press the
         // button.
         static QTemporaryDir folder;
         // The picker accepts existing files only, so the file must be on disk before it is
         // selected. Opening it for writing creates it empty.
         QFile file(folder.filePath(QStringLiteral("passport.pdf")));
         if (!file.open(QIODevice::WriteOnly)) return {};
         file.close();
         auto accepted = std::make_shared<bool>(false);
         QFileDialog* picker = pagePicker(window, folder.path(), file.fileName(), accepted);
         // The empty name makes dialogNamed return an arbitrary button of the picker; the
         // accepting one replaces it just below. What the call is needed for is the wait until the
         // picker is visible and active.
         Shown shown = dialogNamed(window, QStringLiteral("page-file-picker"), QString(),
                                   [accepted] { return *accepted; });
         shown.button = acceptButtonOf(picker);
         return shown;
       }},
      {"the blocked pop-up bar",
       [](QWidget& window, QWidget*) -> Shown {
         auto allowed = std::make_shared<bool>(false);
         varnel::browser::PopupBlockedBarCallbacks callbacks;
         // Only this callback is set, so the flag can come from nothing but the choice to allow
         // always.
         callbacks.onAllowAlways = [allowed] { *allowed = true; };
         auto* bar = new varnel::browser::PopupBlockedBar(std::move(callbacks), &window);
         bar->setGeometry(0, 60, 900, 32);
         bar->show();
         return {&window, bar->allowButton(), [allowed] { return *allowed; }};
       }},
      {"the announcement of a question in another tab",
       [](QWidget& window, QWidget*) -> Shown {
         // Set whatever argument the callback receives; the case checks that the button acts, not
         // which question it opens.
         auto opened = std::make_shared<bool>(false);
         auto* bar =
             new varnel::browser::PageQuestionBar([opened](const QString&) { *opened = true; }, &window);
         bar->setQuestion({QStringLiteral("t2"), QStringLiteral("http://a.example/")});
         bar->setGeometry(0, 60, 900, 32);
         bar->show();
         return {&window, bar->showButton(), [opened] { return *opened; }};
       }},
      {"the agent's question before it acts on a page",
       [](QWidget& window, QWidget*) -> Shown {
         auto controller = std::make_shared<varnel::browser::AssistantPermissionController>();
         auto* host = new varnel::browser::AssistantPermissionHost(
             controller, QStringLiteral("a"), new QLabel(QStringLiteral("The assistant")), nullptr, &window);
         // Placed against the right edge, 500 + 400 = 900, and below the top strip, 60 + 640 =
         // 700.
         host->setGeometry(500, 60, 400, 640);
         host->show();
         const varnel::AgentAction action{QStringLiteral("x1"),
                                          varnel::AgentActionType::fillForm,
                                          QStringLiteral("Enter city"),
                                          varnel::AgentActionStatus::proposed,
                                          true,
                                          {}};
         const auto asked = std::make_shared<const varnel::browser::AssistantPermissionRequest>(
             action, QStringLiteral("a"), QStringLiteral("https://site.test/"), [] { return true; },
             std::weak_ptr<varnel::app::AgentNotifier>(), false, QList<varnel::browser::PermissionFact>(),
             QStringLiteral("This approval applies to this action once."));
         auto allowed = std::make_shared<std::optional<bool>>();
         // The request is made after the host exists and is shown, so there is something to put up
         // the sheet that is looked for right after.
         [](std::shared_ptr<varnel::browser::AssistantPermissionController> controller,
            varnel::browser::PermissionRequestPtr asked,
            std::shared_ptr<std::optional<bool>> allowed) -> QCoro::Task<> {
           *allowed = co_await controller->request(asked);
         }(controller, asked, allowed);
         if (!host->sheet()) return {};
         // The probe also holds the controller, which keeps it alive for as long as the test may
         // ask about the result. A request still pending and one that was declined both read as
         // false.
         return {&window, host->sheet()->allowButton(),
                 [controller, allowed] { return allowed->value_or(false); }};
       }},
      {"the agent's question whether to save a form's details",
       [](QWidget& window, QWidget*) -> Shown {
         auto answer = std::make_shared<std::optional<bool>>();
         const QList<varnel::services::AutomationFormField> fields = {
             varnel::services::AutomationFormField{.name = QStringLiteral("name"),
                                                   .value = QStringLiteral("Ada"),
                                                   .label = QStringLiteral("Full name")}};
         // The fields are taken by value so that the coroutine frame owns them; they can then be
         // moved into the dialog without touching the caller's list.
         [](QPointer<QWidget> parent, QList<varnel::services::AutomationFormField> fields,
            std::shared_ptr<std::optional<bool>> answer) -> QCoro::Task<> {
           *answer = co_await varnel::browser::SaveFormDetailsDialog::ask(
               parent, QStringLiteral("Details for forms.test"), std::move(fields));
         }(&window, fields, answer);
         return dialogNamed(window, QStringLiteral("save-form-details-dialog"),
                            QStringLiteral("save-form-details-save"),
                            [answer] { return answer->value_or(false); });
       }},
      {"the agent's \"Allow filling once\" of a page's form",
       [](QWidget& window, QWidget*) -> Shown {
         using Reviewed = std::optional<varnel::services::ReviewedFormValues>;
         // The outer optional is filled when the review ends, the inner one only holds values if
         // the review gave some. The probe needs both, so a review that was cancelled does not
         // count as allowed.
         auto answer = std::make_shared<std::optional<Reviewed>>();
         const QList<varnel::services::LocalFormField> fields = {
             varnel::services::LocalFormField{.id = QStringLiteral("f0"),
                                              .key = QStringLiteral("name"),
                                              .label = QStringLiteral("Name"),
                                              .type = QStringLiteral("text"),
                                              .formId = QStringLiteral("0"),
                                              .actionOrigin = QStringLiteral("https://forms.test"),
                                              .value = QStringLiteral("Ada")}};
         [](QPointer<QWidget> parent, QList<varnel::services::LocalFormField> fields,
            std::shared_ptr<std::optional<Reviewed>> answer) -> QCoro::Task<> {
           *answer = co_await varnel::browser::FormReviewDialog::review(
               parent, QStringLiteral("https://forms.test"), std::move(fields), {}, {});
         }(&window, fields, answer);
         // The allow button is looked up before the dialog is moved on to its review step;
         // findChild does not care whether a widget is visible. The step itself is brought up with
         // click(), which triggers the button without any mouse event, so the first mouse click of
         // the test is the one on the allow button.
         Shown shown =
             dialogNamed(window, QStringLiteral("form-review-dialog"), QStringLiteral("form-review-allow"),
                         [answer] { return answer->has_value() && answer->value().has_value(); });
         // The review the fill is allowed from, as the user's click on "Review details" brings it.
         if (shown.window)
           shown.window->findChild<QAbstractButton*>(QStringLiteral("form-review-next"))->click();
         return shown;
       }},
      {"the agent's \"I’ve signed in — continue\"",
       [](QWidget& window, QWidget*) {
         // A login wait has no typed reply to hold back, so none is passed. The generic lambda
         // stores the flag setter in the one callback this button should reach.
         return taskCard(window, varnel::AiTaskInputKind::login, QStringLiteral("task-continue"),
                         std::nullopt,
                         [](auto& actions, auto answered) { actions.continueAfterLogin = answered; });
       }},
      {"the agent's \"Send as typed\" of a held reply",
       [](QWidget& window, QWidget*) {
         // The held reply is passed here and in the next case, which share the same input kind and
         // differ in the button pressed and the callback expected.
         return taskCard(window, varnel::AiTaskInputKind::clarification, QStringLiteral("task-send-as-typed"),
                         QStringLiteral("4711"),
                         [](auto& actions, auto answered) { actions.sendAsTyped = answered; });
       }},
      {"the agent's \"Type into the page instead\"",
       [](QWidget& window, QWidget*) {
         return taskCard(window, varnel::AiTaskInputKind::clarification,
                         QStringLiteral("task-type-into-page"), QStringLiteral("4711"),
                         [](auto& actions, auto answered) { actions.typeIntoPage = answered; });
       }},
  };
}

// Every surface the browser shows because a page did something, by the user's clicks that were never aimed
// at it: one made as it came and the second click of that double click, one just after the user left the
// window and came back. Each is answered with a line that says to wait, and a click once that line could be
// read, the pointer resting on the button since, presses it.
TEST_F(GuardedSurfacesTest, EverySurfaceTakesOnlyAClickTheUserAimedAtIt) {
  // Each case goes through the same timeline on the fake clock: a click at 0 ms and one at 200 ms
  // are refused, then 3 s pass, the window is left and re-entered at 3200 ms and a click at that
  // instant is refused, and the click kReadTime later goes through.
  const std::vector<SurfaceCase> cases = surfaceCases();
  for (const SurfaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a window manager, a dialog that closed leaves no window active.
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == &window_; }, test::kEventWaitMs));
    const Shown shown = c.show(window_, page_);
    ASSERT_TRUE(shown.window && shown.button);
    // Looks afresh on every call for a visible notice in the window that holds the button, which
    // is the dialog itself for a dialog. Without one it returns an empty string, so the
    // comparisons below fail when nothing is told.
    const auto told = [&shown] {
      for (auto* notice : shown.button->window()->findChildren<varnel::browser::SurfaceGuardNotice*>()) {
        if (notice->isVisible()) return notice->text();
      }
      return QString();
    };
    // No fake time has passed since the surface showed, even though waiting for it took real time.
    // Without a position, mouseClick aims at the middle of the button.
    QTest::mouseClick(shown.button, Qt::LeftButton);
    EXPECT_FALSE(shown.pressed()) << "a click made as it came";
    EXPECT_EQ(told(), QStringLiteral("Wait a moment, then choose"));
    timers_.advance(200ms);
    QTest::mouseClick(shown.button, Qt::LeftButton);
    EXPECT_FALSE(shown.pressed()) << "the second click of that double click";
    // Long enough that the surface is no longer new, so the refusal that follows is down to coming
    // back to the window.
    timers_.advance(3s);
    // The pointer is put on the button before the window is left and is not moved again, so the
    // last click is one with the pointer at rest.
    test::movePointerOnto(shown.button);
    leaveAndComeBack(shown.window);
    QTest::mouseClick(shown.button, Qt::LeftButton);
    EXPECT_FALSE(shown.pressed()) << "a click just after coming back to the window";
    EXPECT_EQ(told(), QStringLiteral("Wait a moment, then choose"));
    // Advances by exactly the reading time, counted from the refused click, which happened at the
    // same fake instant as the return. The press must therefore count at the limit itself and not
    // just beyond it.
    timers_.advance(SurfaceGuardRules::kReadTime);
    QTest::mouseClick(shown.button, Qt::LeftButton);
    // Polled on the event loop because an answer may reach the probe only when a waiting coroutine
    // is resumed.
    EXPECT_TRUE(QTest::qWaitFor(shown.pressed, test::kEventWaitMs))
        << "a click once the line could be read, the pointer resting on the button";
    // The clock is shared by all the cases, so the next surface comes up a second after this press
    // and not at the same instant.
    timers_.advance(1s);
  }
}

// Keys and pointer agree on every question that opens with the keys on its declining answer: a moment on,
// Tab goes to the button that grants what was asked, and Enter presses it, as a click on it would.
TEST_F(GuardedSurfacesTest, EnterPressesTheButtonTabReaches) {
  // These strings must match the names in the table exactly, since they are the only link to it.
  const QStringList questions = {
      QStringLiteral("a page's confirm"),
      QStringLiteral("a page's file to save"),
      QStringLiteral("a site's permission request"),
      QStringLiteral("the warning before a file that can run code"),
      QStringLiteral("the agent's question before it acts on a page"),
      QStringLiteral("the agent's question whether to save a form's details"),
      QStringLiteral("the agent's \"Allow filling once\" of a page's form"),
  };
  // Counts the cases that really ran. A question whose name no longer matches the table would be
  // skipped without a sound; the comparison after the loop turns that into a failure.
  qsizetype asked = 0;
  for (const SurfaceCase& c : surfaceCases()) {
    if (!questions.contains(QString::fromUtf8(c.name))) continue;
    ++asked;
    SCOPED_TRACE(c.name);
    QApplication::setActiveWindow(&window_);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == &window_; }, test::kEventWaitMs));
    const Shown shown = c.show(window_, page_);
    ASSERT_TRUE(shown.window && shown.button);
    // The question has the keys once it could be read and nobody typed.
    timers_.advance(2s);
    // isAncestorOf is false for the window itself, hence the second comparison. Waiting here also
    // makes sure there is a focus widget, as the Tab loop sends its keys to it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return shown.button->window()->isAncestorOf(QApplication::focusWidget()) ||
                 shown.button->window() == QApplication::focusWidget();
        },
        test::kEventWaitMs));
    // The focus widget is read again for each key because every Tab moves it. Focus runs in a
    // cycle, so without the limit of 12 a button that Tab cannot reach would keep the loop going
    // forever; with it, the assertion below fails.
    for (int tabs = 0; tabs < 12 && QApplication::focusWidget() != shown.button; ++tabs)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), shown.button);
    QTest::keyClick(shown.button, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(shown.pressed, test::kEventWaitMs)) << "Enter pressed another button";
    timers_.advance(1s);
  }
  // Fails when a listed question was not found in the table, or when a name occurs there more than
  // once.
  EXPECT_EQ(asked, questions.size());
}

// A page opens its file picker with the first key the user types into it: the name the user goes on typing,
// Enter after it and a double click on a file as the picker came choose nothing, and Enter once the picker
// could be read is Cancel; only a name the user typed into it since, and Enter, choose a file.
TEST_F(GuardedSurfacesTest, APagesFilePickerChoosesOnlyWhatTheUserChoseInIt) {
  // The first file is named exactly like the text typed below. If those keys reached the name
  // field, Enter would name an existing file and the picker would accept it, so a leak shows up as
  // a choice and not as a harmless unknown name.
  QTemporaryDir folder;
  for (const char* name : {"heap flights to rome", "passport.pdf"}) {
    QFile file(folder.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Opens a picker with nothing preselected and waits until it is the active window. It returns
  // null on a timeout because a fatal assertion cannot be used in a lambda that returns a value.
  const auto pickerShown = [&](const std::shared_ptr<bool>& accepted) {
    QFileDialog* picker = pagePicker(window_, folder.path(), QString(), accepted);
    const bool active =
        QTest::qWaitFor([&] { return QApplication::activeWindow() == picker; }, test::kEventWaitMs);
    return active ? picker : nullptr;
  };

  auto accepted = std::make_shared<bool>(false);
  // Held weakly, as the picker may be destroyed when it closes; the checks after closing allow for
  // null.
  QPointer<QFileDialog> picker = pickerShown(accepted);
  ASSERT_TRUE(picker);
  // This name and "listView" further down are object names Qt gives the parts of its own file
  // dialog, so the lookups depend on the picker not being native.
  auto* fileName = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_TRUE(fileName);
  // Sent to whatever has the focus, as real typing would be, and not to the name field directly.
  // The clock has not moved since the picker came up.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("heap flights to rome"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(*accepted) << "Enter typed as it came";
  // The typed text must be dropped, not merely kept from being confirmed; otherwise it would still
  // be there for a later Enter.
  EXPECT_EQ(fileName->text(), QString());
  auto* files = picker->findChild<QAbstractItemView*>(QStringLiteral("listView"));
  ASSERT_TRUE(files);
  // Qt's file model reads the folder in the background, so the rows appear some time after the
  // picker does. The count of 2 is the two files created above, and without the wait the first
  // index could be invalid.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return files->model()->rowCount(files->rootIndex()) == 2; }, test::kEventWaitMs));
  // Either file may be sorted first, as a double click on any of them would accept. The rectangle
  // is in viewport coordinates, which is why the click goes to the viewport and not to the view.
  const QPoint onFile = files->visualRect(files->model()->index(0, 0, files->rootIndex())).center();
  // The wait for the rows took real time but no fake time, so for the guard this still comes at
  // the moment the picker appeared.
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, onFile);
  EXPECT_FALSE(*accepted) << "a double click as it came";
  // From here on a key press takes effect again. Nothing has been typed that counted, so the Enter
  // that follows has to close the picker without a choice.
  timers_.advance(SurfaceGuardRules::kQuietTime);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !picker || !picker->isVisible(); }, test::kEventWaitMs));
  EXPECT_FALSE(*accepted) << "Enter with nothing typed into it";
  // The result can be read only while the picker exists. If it is gone, -1 stands in, which is
  // neither Rejected (0) nor Accepted (1), so the check fails rather than passing by accident.
  EXPECT_EQ(picker ? picker->result() : -1, QDialog::Rejected);

  QApplication::setActiveWindow(&window_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window_; }, test::kEventWaitMs));
  // A new flag for the second picker, since the first one's connection still refers to the old
  // flag.
  accepted = std::make_shared<bool>(false);
  picker = pickerShown(accepted);
  ASSERT_TRUE(picker);
  // The same typing and Enter as before, but after the quiet time has passed, so the keys count as
  // the user's own.
  timers_.advance(SurfaceGuardRules::kQuietTime);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("passport.pdf"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return *accepted; }, test::kEventWaitMs))
      << "the user's own name and Enter";
  // The dialog reports absolute paths, so the expected one is built from the folder and not from
  // the bare name that was typed.
  EXPECT_EQ(picker->selectedFiles(), QStringList{folder.filePath(QStringLiteral("passport.pdf"))});
}

// A bar that stays on screen while what it offers changes, the page having blocked another pop-up or another
// tab's page asking: the pointer the user brought to its button before then presses nothing at once; the
// line the bar tells then is read first.
TEST_F(GuardedSurfacesTest, ABarWhoseOfferChangesTakesNoClickUntilThePointerIsBroughtAgain) {
  // Like a row of the main table, but it also hands back a function that changes the offer, so the
  // test decides when the change happens.
  struct ChangingCase {
    const char* name;
    // Shows the bar in the window, and gives its button and what changes its offer.
    std::function<std::pair<Shown, std::function<void()>>(QWidget& window)> show;
  };
  // Both bars take the same strip of the window, 900 by 32 at a height of 60. The change functions
  // hold a plain pointer to their bar, so they may be called only until the loop deletes it.
  const ChangingCase cases[] = {
      {"the blocked pop-up bar, as another page blocks a pop-up",
       [](QWidget& window) {
         auto allowed = std::make_shared<bool>(false);
         varnel::browser::PopupBlockedBarCallbacks callbacks;
         callbacks.onAllowAlways = [allowed] { *allowed = true; };
         auto* bar = new varnel::browser::PopupBlockedBar(std::move(callbacks), &window);
         bar->setGeometry(0, 60, 900, 32);
         bar->show();
         return std::pair{Shown{&window, bar->allowButton(), [allowed] { return *allowed; }},
                          std::function<void()>([bar] {
                            bar->setInputs({2, false, false, QStringLiteral("t2"), 5});
                          })};
       }},
      {"the announcement of a question, as another tab's page asks",
       [](QWidget& window) {
         auto opened = std::make_shared<bool>(false);
         auto* bar =
             new varnel::browser::PageQuestionBar([opened](const QString&) { *opened = true; }, &window);
         bar->setQuestion({QStringLiteral("t2"), QStringLiteral("http://a.example/")});
         bar->setGeometry(0, 60, 900, 32);
         bar->show();
         return std::pair{Shown{&window, bar->showButton(), [opened] { return *opened; }},
                          std::function<void()>([bar] {
                            bar->setQuestion({QStringLiteral("t3"), QStringLiteral("http://b.example/")});
                          })};
       }},
  };
  for (const ChangingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [shown, change] = c.show(window_);
    ASSERT_TRUE(shown.window && shown.button);
    // On the fake clock the pointer arrives at 1 s, the offer changes at 2 s, a click at 2.3 s is
    // refused and one at 3.3 s goes through. By the refused click the pointer has rested on the
    // button for 1.3 s, so the change alone accounts for the refusal.
    timers_.advance(1s);
    test::movePointerOnto(shown.button);
    timers_.advance(1s);
    change();
    timers_.advance(300ms);
    QTest::mouseClick(shown.button, Qt::LeftButton);
    EXPECT_FALSE(shown.pressed()) << "a click just after its offer changed";
    timers_.advance(1s);
    // The pointer was not moved in between: after a refusal, resting on the button while the line
    // can be read is enough.
    QTest::mouseClick(shown.button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(shown.pressed, test::kEventWaitMs))
        << "a click where the pointer rested since, the line read";
    // Removes the bar before the next one is shown in the same place. This relies on the button
    // being a direct child of its bar; inside a nested container, only that container would be
    // deleted.
    delete shown.button->parentWidget();
  }
}

}  // namespace
