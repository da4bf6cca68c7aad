#include "event_wait.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "person_pointer.h"
#include "quiet_start.h"
#include "run_task.h"
#include "varnel/browser/home/home_quick_actions.h"
#include "varnel/browser/home/quick_action_dialog.h"
#include "varnel/browser/widgets/clear_browsing_data_dialog.h"
#include "varnel/browser/widgets/form_review_dialog.h"
#include "varnel/browser/widgets/rename_download_dialog.h"
#include "varnel/browser/widgets/save_form_details_dialog.h"
#include "varnel/browser/widgets/script_dialog_panel.h"
#include "varnel/browser/widgets/surface_guard_rules.h"
#include "varnel/browser/widgets/tab_group_dialogs.h"
#include "varnel/pages/add_bookmark_dialog.h"
#include "varnel/pages/confirm_dialog.h"
#include "varnel/pages/download_location_dialog.h"
#include "varnel/pages/page_info_dialog.h"
#include "varnel/pages/research_editor_dialog.h"
#include "varnel/pages/settings/exceptions_dialog.h"
#include "varnel_design/kit/enter_presses_buttons.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <functional>

namespace {

using varnel::design::toQColor;

struct Case {
  QString title;
  std::function<QDialog*(QWidget* parent)> make;
  // The field that takes the keys when the dialog opens.
  QString firstField;
};

varnel::browser::HomeQuickAction quickAction(const QString& title) {
  for (const auto& action : varnel::browser::homeQuickActions()) {
    if (action.title() == title) return action;
  }
  return {};
}

QLabel* shownLabel(const QDialog* dialog, const QString& text) {
  for (QLabel* label : dialog->findChildren<QLabel*>()) {
    if (label->text() == text && label->isVisible()) return label;
  }
  return nullptr;
}

// Every panel orders its buttons alike, whatever the desktop's own order: in each row of buttons the
// dismissive ones come first and the accepting one last, on the right.
void expectDismissiveButtonsFirst(const QWidget* panel) {
  const auto buttons = panel->findChildren<QPushButton*>();
  const auto dismissive = [](QPushButton* button) {
    auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget());
    return button->text() == QStringLiteral("Cancel") ||
           (box && box->buttonRole(button) == QDialogButtonBox::RejectRole);
  };
  for (QPushButton* dismiss : buttons) {
    if (!dismiss->isVisible() || !dismissive(dismiss)) continue;
    const QRect place(dismiss->mapTo(panel, QPoint()), dismiss->size());
    for (QPushButton* other : buttons) {
      if (!other->isVisible() || dismissive(other)) continue;
      const QRect otherPlace(other->mapTo(panel, QPoint()), other->size());
      if (otherPlace.center().y() < place.top() || otherPlace.center().y() > place.bottom()) continue;
      EXPECT_GT(otherPlace.left(), place.left())
          << dismiss->text().toStdString() << " after " << other->text().toStdString();
    }
  }
}

// The page area of an 800 x 600 window under 60 px of the window's own bars, once the window is shown and
// active; nothing when it did not become active.
QWidget* activePageIn(QWidget& window) {
  auto* page = new QWidget(&window);
  page->setGeometry(0, 60, 800, 540);
  window.resize(800, 600);
  window.show();
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window) ? page : nullptr;
}

// Opens each dialog from a dark window whose field has the keys, and closes it with Escape.
TEST(DialogPanel, EachDialogIsAPanelInItsWindowsThemeThatTakesTheKeysAndGivesThemBack) {
  const Case cases[] = {
      {QStringLiteral("Edit Bookmark"),
       [](QWidget* parent) {
         return new varnel::pages::AddBookmarkDialog(
             varnel::Bookmark{.id = QStringLiteral("1"), .url = QStringLiteral("https://a.example/")},
             parent);
       },
       QStringLiteral("bookmark-title-field")},
      {QStringLiteral("Download location"),
       [](QWidget* parent) {
         return new varnel::pages::DownloadLocationDialog(QStringLiteral("Downloads"), parent);
       },
       QStringLiteral("download-location-field")},
      {QStringLiteral("Add tab to group"),
       [](QWidget* parent) {
         return new varnel::browser::AddToGroupDialog({{QStringLiteral("g1"), QStringLiteral("Work")}},
                                                      std::nullopt, parent);
       },
       QStringLiteral("group-row")},
      {QStringLiteral("New tab group"),
       [](QWidget* parent) { return new varnel::browser::NewTabGroupDialog(parent); },
       QStringLiteral("group-name")},
      {QStringLiteral("Research a topic"),
       [](QWidget* parent) {
         return new varnel::browser::QuickActionDialog(quickAction(QStringLiteral("Research a topic")),
                                                       parent);
       },
       QStringLiteral("home-quick-action-field")},
      {QStringLiteral("Schedule research"),
       [](QWidget* parent) {
         return new varnel::pages::ResearchEditorDialog(std::nullopt, {}, varnel::services::resolveHost, {},
                                                        parent);
       },
       QStringLiteral("research-title")},
      {QStringLiteral("Allow ads on these sites"),
       [](QWidget* parent) {
         return new varnel::pages::ExceptionsDialog(QStringLiteral("a.example"), parent);
       },
       QStringLiteral("settings-exceptions-field")},
      {QStringLiteral("Fill this form"),
       [](QWidget* parent) {
         return new varnel::browser::FormReviewDialog(
             QStringLiteral("https://forms.test"),
             {varnel::services::LocalFormField{.id = QStringLiteral("f0"),
                                               .label = QStringLiteral("Full name"),
                                               .type = QStringLiteral("text"),
                                               .formId = QStringLiteral("0")}},
             {}, {}, parent);
       },
       QStringLiteral("form-review-field-f0")},
      {QStringLiteral("Save these form details?"),
       [](QWidget* parent) {
         return new varnel::browser::SaveFormDetailsDialog(
             QStringLiteral("Details for forms.test"),
             {varnel::services::AutomationFormField{.name = QStringLiteral("name"),
                                                    .value = QStringLiteral("Ada"),
                                                    .label = QStringLiteral("Full name")}},
             parent);
       },
       QStringLiteral("save-form-details-not-now")},
      {QStringLiteral("Clear browsing data"),
       [](QWidget* parent) {
         return new varnel::browser::ClearBrowsingDataDialog(true, false, std::nullopt, parent);
       },
       QStringLiteral("browsingHistory")},
      {QStringLiteral("Rename download"),
       [](QWidget* parent) {
         return new varnel::browser::RenameDownloadDialog(
             QStringLiteral("report.pdf"), [](const QString&) -> QCoro::Task<bool> { co_return true; },
             parent);
       },
       QStringLiteral("rename-download-field")},
      {QStringLiteral("Page info"),
       [](QWidget* parent) {
         return new varnel::pages::PageInfoDialog({{QStringLiteral("Title"), QStringLiteral("A page")}},
                                                  QStringLiteral("https://a.example/"),
                                                  QStringLiteral("Kept."), parent);
       },
       QStringLiteral("page-info-close")},
  };
  const varnel::design::VarnelTheme dark = varnel::design::varnelDarkTheme();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    QWidget window;
    varnel::design::applyTheme(&window, dark);
    auto* field = new QLineEdit(&window);
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    QPointer<QDialog> dialog = c.make(&window);
    QCoro::Task<int> closed = varnel::design::openDialog(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == dialog->windowHandle(); },
                                test::kEventWaitMs));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Kept above the window it opened from.
    EXPECT_EQ(dialog->windowHandle()->transientParent(), window.windowHandle());

    // Named inside its own frame, in the window's colours.
    QLabel* title = shownLabel(dialog, c.title);
    ASSERT_TRUE(title);
    EXPECT_LT(title->mapTo(dialog.data(), QPoint()).y(), 40);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), toQColor(dark.scheme.onSurface));
    const QImage shot = dialog->grab().toImage();
    EXPECT_EQ(shot.pixelColor(dialog->width() / 2, 3).rgb(), toQColor(dark.scheme.surface).rgb());
    // Rounded: the corners are cut from the window itself.
    EXPECT_FALSE(dialog->mask().contains(QPoint(1, 1)));
    EXPECT_FALSE(dialog->mask().contains(QPoint(dialog->width() - 2, dialog->height() - 2)));
    EXPECT_TRUE(dialog->mask().contains(dialog->rect().center()));

    expectDismissiveButtonsFirst(dialog);

    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), c.firstField);
    // Tab leaves every multi-line field as it leaves a line, so the keys reach the buttons after it.
    for (QPlainTextEdit* area : dialog->findChildren<QPlainTextEdit*>()) {
      area->setFocus();
      const QString text = area->toPlainText();
      QTest::keyClick(area, Qt::Key_Tab);
      EXPECT_NE(QApplication::focusWidget(), area) << area->objectName().toStdString();
      EXPECT_EQ(area->toPlainText(), text);
    }
    dialog->findChild<QWidget*>(c.firstField)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(test::runTask(std::move(closed)), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, test::kEventWaitMs));
    delete dialog;
  }
}

// The question over a page that `window` stands for, as shown now.
varnel::browser::ScriptDialogPanel* shownQuestion(QWidget& window) {
  for (auto* panel : window.findChildren<varnel::browser::ScriptDialogPanel*>()) {
    if (panel->isVisible()) return panel;
  }
  return nullptr;
}

std::shared_ptr<std::optional<webview_windows::ScriptDialogAnswer>> askOver(
    QWidget* page, webview_windows::ScriptDialog dialog) {
  auto answer = std::make_shared<std::optional<webview_windows::ScriptDialogAnswer>>();
  [](QPointer<QWidget> parent, webview_windows::ScriptDialog dialog,
     std::shared_ptr<std::optional<webview_windows::ScriptDialogAnswer>> answer) -> QCoro::Task<> {
    *answer = co_await varnel::browser::ScriptDialogPanel::ask(parent, std::move(dialog));
  }(page, std::move(dialog), answer);
  return answer;
}

// The question's times come from a clock the test moves, which starts after every key pressed so far in
// the program: nobody is typing when a test begins.
class ScriptDialogPanelTest : public ::testing::Test {
 protected:
  // Time passes, long enough for a question on screen to be read.
  void read() { timers_.advance(varnel::browser::SurfaceGuardRules::kReadTime); }
  // Time passes, long enough to end a run of typing.
  void quiet() { timers_.advance(varnel::browser::SurfaceGuardRules::kQuietTime); }

  foundation::FakeClock clock_{test::quietStart()};
  foundation::ClockOverride clockOverride_{clock_};
  foundation::async::FakeTimerSource timers_{&clock_};
  foundation::async::TimerSourceOverride timersOverride_{timers_};
};

// A page's question is a panel inside the page's own area, in its window's theme, never a window of its
// own; a prompt answers with what the user typed once OK is pressed; Escape dismisses a question; the
// page's message shows as the text it is, never as markup; from the page's second question on the user
// can stop it asking.
TEST_F(ScriptDialogPanelTest, AnswersWithTheTypedTextOnOkDismissesOnEscapeAndCanStopThePage) {
  QWidget window;
  const varnel::design::VarnelTheme dark = varnel::design::varnelDarkTheme();
  varnel::design::applyTheme(&window, dark);
  QWidget* page = activePageIn(window);
  ASSERT_NE(page, nullptr);

  auto typed = askOver(page, {webview_windows::ScriptDialogKind::prompt, QStringLiteral("<b>Name</b>?"),
                              QStringLiteral("Ada"), QStringLiteral("https://a.example/")});
  auto* panel = shownQuestion(window);
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->isWindow());
  EXPECT_EQ(panel->parentWidget(), page);
  EXPECT_EQ(panel->geometry(), page->rect());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(panel->title(), QStringLiteral("a.example says"));
  EXPECT_EQ(panel->titleLabel()->palette().color(QPalette::WindowText), toQColor(dark.scheme.onSurface));
  auto* card = panel->findChild<QWidget*>(QStringLiteral("script-dialog-card"));
  EXPECT_EQ(card->grab().toImage().pixelColor(card->width() / 2, 3).rgb(),
            toQColor(dark.scheme.surface).rgb());
  EXPECT_EQ(panel->stopAsking(), nullptr);
  read();
  EXPECT_EQ(QApplication::focusWidget(), panel->field());
  auto* message = panel->findChild<QTextEdit*>(QStringLiteral("script-dialog-message"));
  ASSERT_TRUE(message);
  EXPECT_EQ(message->toPlainText(), QStringLiteral("<b>Name</b>?"));
  panel->field()->setText(QStringLiteral("Ada Lovelace"));
  panel->okButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return typed->has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE((*typed)->accepted);
  EXPECT_EQ((*typed)->text, QStringLiteral("Ada Lovelace"));
  EXPECT_FALSE((*typed)->stopAsking);

  auto dismissed =
      askOver(page, {webview_windows::ScriptDialogKind::confirm, QStringLiteral("Leave?"), {}, {}});
  panel = shownQuestion(window);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->title(), QStringLiteral("This page says"));
  read();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return dismissed->has_value(); }, test::kEventWaitMs));
  EXPECT_FALSE((*dismissed)->accepted);

  auto stopped = askOver(page, {webview_windows::ScriptDialogKind::alert,
                                QStringLiteral("Again"),
                                {},
                                QStringLiteral("https://a.example/"),
                                true});
  panel = shownQuestion(window);
  ASSERT_TRUE(panel && panel->stopAsking());
  EXPECT_EQ(panel->stopAsking()->text(), QStringLiteral("Don't let this page ask more questions"));
  panel->stopAsking()->setChecked(true);
  quiet();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stopped->has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE((*stopped)->accepted);
  EXPECT_TRUE((*stopped)->stopAsking);
}

// A question's text sets in at the panel's edge as its buttons and other panels' content do, not past a
// space kept for a picture it does not show, and its buttons follow the panels' order.
TEST(DialogPanel, AMessagePanelsTextLinesUpWithItsButtons) {
  for (const double scale : {1.0, 1.3}) {
    SCOPED_TRACE(scale);
    QWidget window;
    varnel::design::applyTheme(&window, varnel::design::varnelDarkTheme());
    varnel::design::TextScale::apply(&window, scale);
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoro::Task<bool> confirmed = varnel::pages::askToConfirm(
        &window, {QStringLiteral("clear-history-dialog"), QStringLiteral("Clear history?"),
                  QStringLiteral("This removes every history entry."), QStringLiteral("Clear")});
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          box = window.findChild<QMessageBox*>(QStringLiteral("clear-history-dialog"));
          return box && box->isVisible();
        },
        test::kEventWaitMs));
    const int buttonsLeft = box->findChild<QDialogButtonBox*>()->mapTo(box, QPoint()).x();
    for (QLabel* text : box->findChildren<QLabel*>()) {
      if (!text->isVisible() || text->text().isEmpty()) continue;
      EXPECT_EQ(text->mapTo(box, QPoint()).x(), buttonsLeft) << text->text().toStdString();
    }
    expectDismissiveButtonsFirst(box);
    box->reject();
    EXPECT_FALSE(test::runTask(std::move(confirmed)));
  }
}

// A page's message of any length stays readable in a panel inside the page: no message leaves no trace of
// a scroll bar, and one too long for the panel, a single word of 100 000 letters too, breaks within the
// panel's width and scrolls to its end, with OK in reach in a low page, at the user's text size too.
TEST_F(ScriptDialogPanelTest, AMessageOfAnyLengthScrollsWithinThePageAndOkStaysInReach) {
  struct MessageCase {
    QString message;
    bool scrolls;
  };
  const MessageCase cases[] = {
      {QString(), false},
      {QStringLiteral("Saved."), false},
      {QStringLiteral("Do you want to continue with this?"), false},
      {QString(100000, u'x'), true},
      {QStringLiteral("A long sentence of many words. ").repeated(400), true},
  };
  for (const double scale : {1.0, 1.3}) {
    for (const int pageHeight : {540, 240}) {
      QWidget window;
      varnel::design::applyTheme(&window, varnel::design::varnelDarkTheme());
      varnel::design::TextScale::apply(&window, scale);
      auto* page = new QWidget(&window);
      page->setGeometry(0, 60, 800, pageHeight);
      window.resize(800, pageHeight + 60);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      for (const MessageCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.message.size()) + " characters at " + std::to_string(scale) + " in " +
                     std::to_string(pageHeight));
        auto answer = askOver(page, {webview_windows::ScriptDialogKind::confirm,
                                     c.message,
                                     {},
                                     QStringLiteral("https://a.example/")});
        auto* panel = shownQuestion(window);
        ASSERT_TRUE(panel);
        QTest::qWait(0);
        auto* card = panel->findChild<QWidget*>(QStringLiteral("script-dialog-card"));
        EXPECT_TRUE(panel->rect().contains(card->geometry()));
        EXPECT_TRUE(panel->rect().contains(
            QRect(panel->okButton()->mapTo(panel, QPoint()), panel->okButton()->size())));
        expectDismissiveButtonsFirst(panel);
        QScrollBar* scrolling = nullptr;
        for (QScrollBar* bar : panel->findChildren<QScrollBar*>()) {
          if (!bar->isVisible()) continue;
          EXPECT_EQ(bar->orientation(), Qt::Vertical);
          scrolling = bar;
        }
        EXPECT_EQ(scrolling != nullptr, c.scrolls);
        EXPECT_TRUE(!scrolling || scrolling->maximum() > 0);
        auto* message = panel->findChild<QTextEdit*>(QStringLiteral("script-dialog-message"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->isVisible(), !c.message.isEmpty());
        // No room under the text: the panel is as tall as its message needs, up to where it scrolls.
        if (!c.message.isEmpty()) {
          EXPECT_LE(message->height(), std::ceil(message->document()->size().height()));
        }
        EXPECT_LE(message->document()->size().width(), message->viewport()->width());
        panel->okButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, test::kEventWaitMs));
      }
    }
  }
}

// The keys stay in a page's question: a click on its card gives them to Cancel, its default; Tab and
// Shift+Tab go round its tick box and buttons and never on to the window's toolbar; Space ticks the box, and
// Enter there answers Cancel, the question's default, with the box as ticked.
TEST_F(ScriptDialogPanelTest, TheKeysStayInTheQuestionAndEnterAnswersCancelWithTheBoxAsTicked) {
  // As in the browser, where Enter presses the focused button everywhere else.
  varnel::design::EnterPressesButtons enterPresses;
  QWidget window;
  varnel::design::applyTheme(&window, varnel::design::varnelDarkTheme());
  auto* toolbar = new QLineEdit(&window);
  toolbar->setGeometry(0, 0, 800, 40);
  QWidget* page = activePageIn(window);
  ASSERT_NE(page, nullptr);

  auto answer = askOver(page, {webview_windows::ScriptDialogKind::confirm,
                               QStringLiteral("Again?"),
                               {},
                               QStringLiteral("https://a.example/"),
                               true});
  auto* panel = shownQuestion(window);
  ASSERT_TRUE(panel && panel->stopAsking());
  auto* card = panel->findChild<QWidget*>(QStringLiteral("script-dialog-card"));
  // The toolbar's field had the keys: the user gives them to the question.
  read();
  QTest::mouseClick(card, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == panel->cancelButton(); },
                              test::kEventWaitMs));
  for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
    QSet<QWidget*> reached;
    for (int i = 0; i < 6; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
      ASSERT_TRUE(panel->isAncestorOf(QApplication::focusWidget())) << "press " << i;
      reached.insert(QApplication::focusWidget());
    }
    EXPECT_TRUE(
        reached.contains(QSet<QWidget*>{panel->stopAsking(), panel->cancelButton(), panel->okButton()}));
  }

  for (int i = 0; i < 4 && QApplication::focusWidget() != panel->stopAsking(); ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), panel->stopAsking());
  QTest::keyClick(panel->stopAsking(), Qt::Key_Space);
  EXPECT_TRUE(panel->stopAsking()->isChecked());
  QTest::keyClick(panel->stopAsking(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, test::kEventWaitMs));
  EXPECT_FALSE((*answer)->accepted);
  EXPECT_TRUE(panel->stopAsking()->isChecked());
  EXPECT_TRUE((*answer)->stopAsking);
}

// A page's question never takes the keys from a field of the browser's own: asked over a page out of view,
// and still once its page comes into view, it leaves them in the field the user types in, however long the
// user waits; a Tab that moves them from the field into the page reaches it once the typing paused. Enter
// answers it only from a press the panel saw: the release of an Enter begun elsewhere, or the repeats of a
// key held down, answer nothing. With nothing typed into the prompt, Enter
// answers OK with the empty field.
TEST_F(ScriptDialogPanelTest, AQuestionNeverTakesTheKeysFromAFieldOfTheBrowsersOwn) {
  QWidget window;
  auto* field = new QLineEdit(&window);
  field->setGeometry(0, 0, 800, 40);
  QWidget* page = activePageIn(window);
  ASSERT_NE(page, nullptr);
  auto* view = new QWidget(page);
  view->setFocusPolicy(Qt::StrongFocus);
  view->setGeometry(page->rect());
  view->show();
  page->hide();
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, test::kEventWaitMs));

  auto answer = askOver(page, {webview_windows::ScriptDialogKind::prompt,
                               QStringLiteral("Password?"),
                               {},
                               QStringLiteral("http://localhost:8000/")});
  QApplication::processEvents();
  auto* panel = window.findChild<varnel::browser::ScriptDialogPanel*>();
  ASSERT_TRUE(panel);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("staple"));
  page->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("-9876"));
  for (int i = 0; i < 5; ++i) quiet();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  quiet();
  EXPECT_EQ(QApplication::focusWidget(), field);
  EXPECT_EQ(field->text(), QStringLiteral("staple-9876"));
  EXPECT_TRUE(panel->field()->text().isEmpty());
  EXPECT_FALSE(answer->has_value());

  QTest::keyClick(field, Qt::Key_Tab);
  quiet();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return QApplication::focusWidget() == panel->field(); }, test::kEventWaitMs));
  struct EnterCase {
    const char* what;
    std::vector<std::pair<QEvent::Type, bool>> events;  // type, auto-repeated
    bool answers;
  };
  const EnterCase cases[] = {
      {"a release whose press went elsewhere", {{QEvent::KeyRelease, false}}, false},
      {"a held key's repeats", {{QEvent::KeyPress, true}, {QEvent::KeyRelease, true}}, false},
      {"a press the panel saw, then its release",
       {{QEvent::KeyPress, false}, {QEvent::KeyRelease, false}},
       true},
  };
  for (const EnterCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [type, repeated] : c.events) {
      QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeated);
      QApplication::sendEvent(QApplication::focusWidget(), &key);
    }
    EXPECT_EQ(QTest::qWaitFor([&] { return answer->has_value(); }, c.answers ? test::kEventWaitMs : 200),
              c.answers);
  }
  ASSERT_TRUE(answer->has_value());
  EXPECT_TRUE((*answer)->accepted);
  EXPECT_TRUE((*answer)->text.isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }, test::kEventWaitMs))
      << "the keys go back to the page the user moved them to";
  EXPECT_EQ(field->text(), QStringLiteral("staple-9876"));
}

// A page may time its question to a key the user types into it. What the user goes on typing reaches
// none of the question: no letter its field, no Tab its buttons, no Space or Enter an answer. Once the user
// stops for a moment the question has the keys, on a prompt's field or on the default button, and the user's
// next answer is theirs alone: Enter gives a prompt what the user typed into it, answers a confirm with
// Cancel and dismisses an alert.
TEST_F(ScriptDialogPanelTest, ARunOfTypingInThePageNeverReachesTheQuestion) {
  varnel::design::EnterPressesButtons enterPresses;
  QWidget window;
  QWidget* page = activePageIn(window);
  ASSERT_NE(page, nullptr);
  auto* view = new QWidget(page);
  view->setFocusPolicy(Qt::StrongFocus);
  view->setGeometry(page->rect());
  view->show();

  using webview_windows::ScriptDialogKind;
  struct RunCase {
    const char* what;
    ScriptDialogKind kind;
    // The key the page timed its question to, then the rest of the run.
    std::vector<Qt::Key> run;
  };
  const RunCase cases[] = {
      {"a prompt at the 6th character",
       ScriptDialogKind::prompt,
       {Qt::Key_O, Qt::Key_W, Qt::Key_H, Qt::Key_A, Qt::Key_T, Qt::Key_Space, Qt::Key_Return}},
      {"a prompt at a Space",
       ScriptDialogKind::prompt,
       {Qt::Key_Space, Qt::Key_K, Qt::Key_E, Qt::Key_Return}},
      {"a confirm at a Tab",
       ScriptDialogKind::confirm,
       {Qt::Key_Tab, Qt::Key_B, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}},
      {"a confirm at an Enter", ScriptDialogKind::confirm, {Qt::Key_Return, Qt::Key_Return}},
      {"an alert at an Enter", ScriptDialogKind::alert, {Qt::Key_Return, Qt::Key_Return, Qt::Key_Space}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, test::kEventWaitMs));
    QTest::keyClick(view, c.run.front());
    auto answer = askOver(page, {c.kind, QStringLiteral("Subscribe to the paid plan?"), {}, {}});
    auto* panel = shownQuestion(window);
    ASSERT_TRUE(panel);
    for (std::size_t i = 1; i < c.run.size(); ++i) {
      timers_.advance(std::chrono::milliseconds(196));
      QTest::keyClick(QApplication::focusWidget(), c.run[i]);
    }
    QApplication::processEvents();
    EXPECT_FALSE(answer->has_value());
    EXPECT_FALSE(panel->isAncestorOf(QApplication::focusWidget()));
    if (panel->field()) {
      EXPECT_TRUE(panel->field()->text().isEmpty());
    }

    quiet();
    QWidget* keys = panel->field()                        ? static_cast<QWidget*>(panel->field())
                    : c.kind == ScriptDialogKind::confirm ? static_cast<QWidget*>(panel->cancelButton())
                                                          : static_cast<QWidget*>(panel->okButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == keys; }, test::kEventWaitMs));
    if (panel->field()) QTest::keyClicks(keys, QStringLiteral("ok"));
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, test::kEventWaitMs));
    EXPECT_EQ((*answer)->accepted, c.kind != ScriptDialogKind::confirm);
    EXPECT_EQ((*answer)->text, panel->field() ? QStringLiteral("ok") : QString());
  }
}

// Enter, Space and a click on a button answer a question only from a press made once it had been on
// screen long enough to be read, and the question takes no keys before then: an Enter pressed as it
// appeared, a click on OK where the page made the user click, or a Space on a button answers nothing and
// leaves the keys where they were; the same a moment later answers.
TEST_F(ScriptDialogPanelTest, AnAnswerComesOnlyFromAPressOnceTheQuestionCouldBeRead) {
  QWidget window;
  QWidget* page = activePageIn(window);
  ASSERT_NE(page, nullptr);
  auto answer = askOver(page, {webview_windows::ScriptDialogKind::confirm, QStringLiteral("Leave?"), {}, {}});
  auto* panel = shownQuestion(window);
  ASSERT_TRUE(panel);
  auto* card = panel->findChild<QWidget*>(QStringLiteral("script-dialog-card"));
  EXPECT_TRUE(panel->cancelButton()->isDefault()) << "drawn as the default, which it is";
  EXPECT_FALSE(panel->okButton()->isDefault());
  QWidget* keysBefore = QApplication::focusWidget();
  EXPECT_FALSE(panel->isAncestorOf(keysBefore)) << "nobody typed, but it has not been read yet";
  timers_.advance(std::chrono::milliseconds(150));
  QTest::mouseClick(panel->okButton(), Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), keysBefore) << "a refused click moves no keys";
  timers_.advance(std::chrono::milliseconds(150));
  QTest::keyClick(card, Qt::Key_Return);
  QTest::keyClick(panel->okButton(), Qt::Key_Space);
  QApplication::processEvents();
  EXPECT_FALSE(answer->has_value());

  quiet();
  ASSERT_EQ(QApplication::focusWidget(), panel->cancelButton())
      << "read, and no key for a moment: the question has the keys, on its default";
  for (int i = 0; i < 6 && QApplication::focusWidget() != panel->okButton(); ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), panel->okButton());
  QTest::keyClick(panel->okButton(), Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, test::kEventWaitMs));
  EXPECT_TRUE((*answer)->accepted);

  auto clicked =
      askOver(page, {webview_windows::ScriptDialogKind::confirm, QStringLiteral("Leave?"), {}, {}});
  panel = shownQuestion(window);
  ASSERT_TRUE(panel);
  read();
  test::clickAsAPerson(panel->cancelButton());
  ASSERT_TRUE(QTest::qWaitFor([&] { return clicked->has_value(); }, test::kEventWaitMs));
  EXPECT_FALSE((*clicked)->accepted);
}

// Closing or leaving the tab in front brings forward a tab whose page waits with a question, asked while
// the tab was in the background or left by the user while it had the keys: the page comes into view, but
// the keys the user was typing with go nowhere near the question, which takes them only once the user
// stops.
TEST_F(ScriptDialogPanelTest, AQuestionThatComesForwardTakesNoneOfTheTypingThatBroughtItForward) {
  for (const bool closing : {true, false}) {
    for (const bool left : {false, true}) {
      SCOPED_TRACE(std::string(closing ? "Ctrl+W" : "Ctrl+1") +
                   (left ? ", left by the user" : ", asked from the background"));
      QWidget window;
      QWidget* area = activePageIn(window);
      ASSERT_NE(area, nullptr);
      auto* pages = new QStackedLayout(area);
      const auto pageWithView = [&] {
        auto* page = new QWidget();
        auto* view = new QWidget(page);
        view->setFocusPolicy(Qt::StrongFocus);
        view->setGeometry(0, 0, 800, 540);
        pages->addWidget(page);
        return std::pair{page, view};
      };
      const auto [asking, askingView] = pageWithView();
      const auto [front, frontView] = pageWithView();
      pages->setCurrentWidget(left ? asking : front);
      auto answer =
          askOver(asking, {webview_windows::ScriptDialogKind::prompt, QStringLiteral("Password?"), {}, {}});
      QApplication::processEvents();
      auto* panel = asking->findChild<varnel::browser::ScriptDialogPanel*>();
      ASSERT_TRUE(panel);
      if (left) {
        quiet();
        ASSERT_EQ(QApplication::focusWidget(), panel->field());
        pages->setCurrentWidget(front);
      }
      frontView->setFocus();
      ASSERT_TRUE(QTest::qWaitFor([&] { return frontView->hasFocus(); }, test::kEventWaitMs));
      EXPECT_FALSE(panel->isVisible());

      // The tab in front goes, or the user goes to the asking one, which comes forward.
      QTest::keyClick(frontView, closing ? Qt::Key_W : Qt::Key_1, Qt::ControlModifier);
      if (closing) {
        pages->removeWidget(front);
        delete front;
      } else {
        pages->setCurrentWidget(asking);
      }
      ASSERT_TRUE(panel->isVisible());
      for (const QChar typed : QStringLiteral("hunter2-pass")) {
        timers_.advance(std::chrono::milliseconds(150));
        QTest::keyClicks(QApplication::focusWidget(), typed);
      }
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QApplication::processEvents();
      EXPECT_FALSE(answer->has_value());
      EXPECT_FALSE(panel->isAncestorOf(QApplication::focusWidget()));
      EXPECT_TRUE(panel->field()->text().isEmpty());

      quiet();
      ASSERT_TRUE(
          QTest::qWaitFor([&] { return QApplication::focusWidget() == panel->field(); }, test::kEventWaitMs));
      QTest::keyClicks(panel->field(), QStringLiteral("ok"));
      QTest::keyClick(panel->field(), Qt::Key_Return);
      ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, test::kEventWaitMs));
      EXPECT_EQ((*answer)->text, QStringLiteral("ok"));
    }
  }
}

// Once the question has the keys, Enter and Space press the button that has them and Escape dismisses: an
// alert's OK, a confirm's Cancel, both drawn as the default; a prompt's field takes Space and letters as
// text, and Enter there answers OK with what it holds. Letters typed at a button reach nothing. The repeats
// of an Enter held from before answer nothing.
TEST_F(ScriptDialogPanelTest, TheKeysPressTheButtonThatHasThemAndNothingElse) {
  // As in the browser, where Enter presses the focused button everywhere else.
  varnel::design::EnterPressesButtons enterPresses;
  QWidget window;
  QWidget* page = activePageIn(window);
  ASSERT_NE(page, nullptr);

  struct Key {
    QEvent::Type type;
    Qt::Key key;
    QString text;
    bool repeated = false;
  };
  enum class Answer { none, ok, cancel, dismissed };
  using webview_windows::ScriptDialogKind;
  struct KeyCase {
    const char* what;
    std::vector<Key> keys;
    // What each kind answers: an alert, a confirm, a prompt.
    Answer alert;
    Answer confirm;
    Answer prompt;
    // What a prompt's field holds afterwards.
    QString typed;
  };
  const QString space = QStringLiteral(" ");
  const QString letter = QStringLiteral("h");
  const QString enter = QStringLiteral("\r");
  const QString escape = QStringLiteral("\x1b");
  const KeyCase cases[] = {
      {"Space",
       {{QEvent::KeyPress, Qt::Key_Space, space}, {QEvent::KeyRelease, Qt::Key_Space, space}},
       Answer::ok,
       Answer::cancel,
       Answer::none,
       space},
      {"a letter",
       {{QEvent::KeyPress, Qt::Key_H, letter}, {QEvent::KeyRelease, Qt::Key_H, letter}},
       Answer::none,
       Answer::none,
       Answer::none,
       letter},
      {"an Enter held from before",
       {{QEvent::KeyPress, Qt::Key_Return, enter, true},
        {QEvent::KeyRelease, Qt::Key_Return, enter, true},
        {QEvent::KeyRelease, Qt::Key_Return, enter}},
       Answer::none,
       Answer::none,
       Answer::none,
       {}},
      {"a fresh Enter",
       {{QEvent::KeyPress, Qt::Key_Return, enter}, {QEvent::KeyRelease, Qt::Key_Return, enter}},
       Answer::ok,
       Answer::cancel,
       Answer::ok,
       {}},
      {"Escape",
       {{QEvent::KeyPress, Qt::Key_Escape, escape}, {QEvent::KeyRelease, Qt::Key_Escape, escape}},
       Answer::dismissed,
       Answer::dismissed,
       Answer::dismissed,
       {}},
  };
  for (const ScriptDialogKind kind :
       {ScriptDialogKind::alert, ScriptDialogKind::confirm, ScriptDialogKind::prompt}) {
    for (const KeyCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " in a question of kind " + std::to_string(static_cast<int>(kind)));
      const Answer expected = kind == ScriptDialogKind::alert     ? c.alert
                              : kind == ScriptDialogKind::confirm ? c.confirm
                                                                  : c.prompt;
      auto answer = askOver(
          page,
          {kind, QStringLiteral("Subscribe to paid plan?"), {}, QStringLiteral("http://127.0.0.1:8000/")});
      auto* panel = shownQuestion(window);
      ASSERT_TRUE(panel);
      quiet();
      auto* card = panel->findChild<QWidget*>(QStringLiteral("script-dialog-card"));
      QWidget* keys = kind == ScriptDialogKind::prompt    ? static_cast<QWidget*>(panel->field())
                      : kind == ScriptDialogKind::confirm ? static_cast<QWidget*>(panel->cancelButton())
                                                          : static_cast<QWidget*>(panel->okButton());
      ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == keys; }, test::kEventWaitMs));
      EXPECT_EQ(card->accessibleName(), QStringLiteral("127.0.0.1 says"));
      EXPECT_EQ(card->accessibleDescription(), QStringLiteral("Subscribe to paid plan?"));
      for (const Key& key : c.keys) {
        QKeyEvent event(key.type, key.key, Qt::NoModifier, key.text, key.repeated);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
      }
      if (expected == Answer::none) {
        EXPECT_FALSE(QTest::qWaitFor([&] { return answer->has_value(); }, 200))
            << "answered " << ((*answer)->accepted ? "OK" : "Cancel");
        EXPECT_EQ(QApplication::focusWidget(), keys);
        if (kind == ScriptDialogKind::prompt) {
          EXPECT_EQ(panel->field()->text(), c.typed);
        }
        if (answer->has_value()) continue;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      }
      ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, test::kEventWaitMs));
      if (expected != Answer::none) {
        EXPECT_EQ((*answer)->accepted, expected == Answer::ok);
      }
    }
  }
}

// A button the user moved to takes Space as buttons do.
TEST_F(ScriptDialogPanelTest, SpaceOnAButtonReachedByTabPressesIt) {
  QWidget window;
  QWidget* page = activePageIn(window);
  ASSERT_NE(page, nullptr);
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "Cancel" : "OK");
    auto answer =
        askOver(page, {webview_windows::ScriptDialogKind::confirm, QStringLiteral("Leave?"), {}, {}});
    auto* panel = shownQuestion(window);
    ASSERT_TRUE(panel);
    quiet();
    QPushButton* button = cancel ? panel->cancelButton() : panel->okButton();
    for (int i = 0; i < 6 && QApplication::focusWidget() != button; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, test::kEventWaitMs));
    EXPECT_EQ((*answer)->accepted, !cancel);
  }
}

// Who asks stays readable whatever the host's length: a long host goes on to a second line and, longer
// still, loses its start, so the registrable end and "says" always show within the panel, at the user's
// text size too.
TEST_F(ScriptDialogPanelTest, TheTitleKeepsTheEndOfALongHostAndSays) {
  struct TitleCase {
    QString url;
    QString ending;
  };
  const TitleCase cases[] = {
      {QStringLiteral("https://www.paypal.com.secure-account-verification-center.example/login"),
       QStringLiteral("secure-account-verification-center.example says")},
      {QStringLiteral("https://a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z.bank.example/"),
       QStringLiteral("z.bank.example says")},
      {QStringLiteral("http://127.0.0.1:8000/"), QStringLiteral("127.0.0.1 says")},
  };
  for (const double scale : {1.0, 1.3}) {
    QWidget window;
    varnel::design::TextScale::apply(&window, scale);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const TitleCase& c : cases) {
      SCOPED_TRACE(c.url.toStdString() + " at " + std::to_string(scale));
      auto answer =
          askOver(&window, {webview_windows::ScriptDialogKind::alert, QStringLiteral("Hi"), {}, c.url});
      auto* panel = shownQuestion(window);
      ASSERT_TRUE(panel);
      QLabel* title = panel->titleLabel();
      EXPECT_TRUE(QString(title->text()).remove(u'\n').endsWith(c.ending)) << title->text().toStdString();
      for (const QString& line : title->text().split(u'\n')) {
        EXPECT_LE(title->fontMetrics().horizontalAdvance(line), title->contentsRect().width());
      }
      EXPECT_LE(title->geometry().right(),
                panel->findChild<QWidget*>(QStringLiteral("script-dialog-card"))->width());
      panel->okButton()->click();
      ASSERT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, test::kEventWaitMs));
    }
  }
}

}  // namespace
