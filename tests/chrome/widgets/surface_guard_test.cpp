#include "varnel/browser/widgets/surface_guard.h"
#include "event_wait.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "person_pointer.h"
#include "print_qstring.h"
#include "quiet_start.h"
#include "varnel/browser/widgets/surface_guard_notice.h"
#include "varnel_design/kit/enter_presses_buttons.h"
#include "varnel_design/kit/message_bar.h"

#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace {

using namespace std::chrono_literals;
using varnel::browser::SurfaceGuard;
using varnel::browser::SurfaceGuardRules;
using Choice = SurfaceGuardRules::Choice;

// A window where the user types into a field of their own while something a page brought about comes up
// over it: a panel with a field of its own and two buttons, "Cancel" that keeps things as they are and "OK"
// that does what was asked.
class SurfaceGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(800, 600);
    userField_ = new QLineEdit(&window_);
    userField_->setGeometry(0, 0, 800, 40);
    messages_ = new varnel::design::MessageBar(&window_);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    userField_->setFocus();
  }

  // The panel comes up now, hidden until then, and is handed the keys the way a dialog takes them.
  void showSurface() {
    surface_ = new QWidget(&window_);
    surface_->setGeometry(100, 100, 600, 300);
    auto* column = new QVBoxLayout(surface_);
    answer_ = new QLineEdit(surface_);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), surface_);
    ok_ = new QPushButton(QStringLiteral("OK"), surface_);
    for (QWidget* part : {static_cast<QWidget*>(answer_.data()), static_cast<QWidget*>(cancel_.data()),
                          static_cast<QWidget*>(ok_.data())})
      column->addWidget(part);
    for (QPushButton* button : {cancel_.data(), ok_.data()}) {
      QObject::connect(button, &QPushButton::clicked, [this, button] { pressed_.append(button->text()); });
    }
    guard_ = new SurfaceGuard(surface_);
    guard_->guard(cancel_, Choice::keeps);
    guard_->guard(ok_, Choice::acts);
    guard_->submits(answer_, ok_, submitWhen_);
    surface_->show();
    answer_->setFocus();
  }

  void leaveTheWindowAndComeBack() {
    QWidget elsewhere;
    elsewhere.resize(200, 200);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  void type(const QString& text, std::chrono::milliseconds gap = 150ms) {
    for (const QChar character : text) {
      QTest::keyClicks(QApplication::focusWidget(), character);
      timers_.advance(gap);
    }
  }

  foundation::FakeClock clock_{test::quietStart()};
  foundation::ClockOverride clockOverride_{clock_};
  foundation::async::FakeTimerSource timers_{&clock_};
  foundation::async::TimerSourceOverride timersOverride_{timers_};
  QWidget window_;
  QLineEdit* userField_ = nullptr;
  varnel::design::MessageBar* messages_ = nullptr;
  QPointer<QWidget> surface_;
  QPointer<QLineEdit> answer_;
  QPointer<QPushButton> cancel_;
  QPointer<QPushButton> ok_;
  QPointer<SurfaceGuard> guard_;
  SurfaceGuard::Submit submitWhen_ = SurfaceGuard::Submit::typed;
  QStringList pressed_;
};

// It comes up as the user types "cheap flights": the rest of the words reach nothing, neither its field nor
// its buttons, until the user stops for a moment. Coming back to the window counts as its coming up again.
// Once it goes, the user is told how many keys went nowhere.
TEST_F(SurfaceGuardTest, TakesKeysOnlyOnceReadWhileItsWindowIsActiveAndTheTypingPaused) {
  type(QStringLiteral("c"));
  showSurface();
  bool opened = false;
  QObject::connect(guard_, &SurfaceGuard::keysOpened, [&opened] { opened = true; });
  ASSERT_EQ(QApplication::focusWidget(), answer_);
  type(QStringLiteral("heap flights"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(answer_->text().isEmpty());
  EXPECT_TRUE(pressed_.isEmpty());
  EXPECT_FALSE(opened);

  timers_.advance(SurfaceGuardRules::kQuietTime);
  EXPECT_TRUE(opened);
  type(QStringLiteral("rome"));
  EXPECT_EQ(answer_->text(), QStringLiteral("rome"));

  leaveTheWindowAndComeBack();
  timers_.advance(400ms);
  type(QStringLiteral("xy"), 0ms);
  EXPECT_EQ(answer_->text(), QStringLiteral("rome")) << "back in the window, it is coming up again";
  timers_.advance(SurfaceGuardRules::kQuietTime);
  type(QStringLiteral("!"));
  EXPECT_EQ(answer_->text(), QStringLiteral("rome!"));

  delete surface_;
  EXPECT_EQ(messages_->queue().current(), SurfaceGuardRules::notSent(16));
  EXPECT_EQ(userField_->text(), QStringLiteral("c"));
}

// Nothing the guard held back is told when nothing was held.
TEST_F(SurfaceGuardTest, NothingHeldNothingTold) {
  showSurface();
  timers_.advance(2s);
  type(QStringLiteral("ok"));
  delete surface_;
  EXPECT_EQ(messages_->queue().current(), std::nullopt);
}

// Keys typed into what the surface lies over, a page waiting for its answer, are held back as long as it
// shows, and told.
TEST_F(SurfaceGuardTest, KeysTypedIntoTheAreaUnderneathAreHeldBack) {
  auto* page = new QLineEdit(&window_);
  page->setGeometry(0, 100, 800, 500);
  page->show();
  page->setFocus();
  showSurface();
  guard_->holdKeysOf(page);
  page->setFocus();
  timers_.advance(3s);
  type(QStringLiteral("secret"));
  EXPECT_TRUE(page->text().isEmpty());
  delete surface_;
  type(QStringLiteral("ok"));
  EXPECT_EQ(page->text(), QStringLiteral("ok"));
  EXPECT_EQ(messages_->queue().current(), SurfaceGuardRules::notSent(6));
}

// A button takes a click only from a press after the user brought the pointer onto it once it could be
// read, and never from a run of clicks begun before then. A pointer already on it as it came, or as what it
// offers changed, has to leave it and come back: a nudge within it goes to nothing.
TEST_F(SurfaceGuardTest, AButtonTakesOnlyAPressAfterThePointerWasBroughtToItOnceItCouldBeRead) {
  struct Step {
    enum Kind { move, nudge, press, leave, change } kind;
    std::chrono::milliseconds at;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool pressed;
    // The pointer rests where OK comes up.
    bool restingOnIt = false;
  };
  const Case cases[] = {
      {"a pointer resting where it appeared", {{Step::press, 5s}}, false},
      {"a pointer on its way as it appeared", {{Step::move, 200ms}, {Step::press, 900ms}}, false},
      {"a double click as it could be read",
       {{Step::press, 350ms}, {Step::move, 510ms}, {Step::press, 600ms}},
       false},
      {"a run of four clicks",
       {{Step::press, 100ms},
        {Step::press, 400ms},
        {Step::move, 550ms},
        {Step::press, 700ms},
        {Step::press, 1000ms}},
       false},
      {"the window left and come back to",
       {{Step::move, 600ms}, {Step::leave, 700ms}, {Step::press, 900ms}},
       false},
      {"brought there once it could be read", {{Step::move, 600ms}, {Step::press, 900ms}}, true},
      {"brought there again after coming back",
       {{Step::move, 600ms}, {Step::leave, 700ms}, {Step::move, 1300ms}, {Step::press, 1500ms}},
       true},
      {"resting on it as it came, nudged within it",
       {{Step::nudge, 600ms}, {Step::press, 900ms}},
       false,
       true},
      {"resting on it as it came, taken off and brought back",
       {{Step::move, 600ms}, {Step::press, 900ms}},
       true,
       true},
      {"brought there, then what it offers changed and the pointer nudged",
       {{Step::move, 600ms}, {Step::change, 700ms}, {Step::nudge, 1300ms}, {Step::press, 1500ms}},
       false},
      {"brought there, then what it offers changed, and brought there again",
       {{Step::move, 600ms}, {Step::change, 700ms}, {Step::move, 1300ms}, {Step::press, 1500ms}},
       true},
      {"a click as it came, and again with the pointer still on it once the line could be read",
       {{Step::move, 200ms}, {Step::press, 300ms}, {Step::press, 1000ms}},
       true},
      {"resting on it as it came, clicked, and clicked again half a second on",
       {{Step::press, 1s}, {Step::press, 1600ms}},
       true,
       true},
      {"resting on it as it came, double clicked", {{Step::press, 1s}, {Step::press, 1200ms}}, false, true},
      {"resting on it as it came, clicked, and clicked again too soon",
       {{Step::press, 1s}, {Step::press, 1450ms}},
       false,
       true},
  };
  const QPoint away = QCursor::pos();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pressed_.clear();
    showSurface();
    if (c.restingOnIt) {
      QCursor::setPos(ok_->mapToGlobal(ok_->rect().center()));
      surface_->hide();
      surface_->show();
    }
    std::chrono::milliseconds now{0};
    for (const Step& step : c.steps) {
      timers_.advance(step.at - now);
      now = step.at;
      switch (step.kind) {
        case Step::move:
          test::movePointerOnto(ok_);
          break;
        case Step::press:
          QTest::mouseClick(ok_, Qt::LeftButton);
          break;
        case Step::nudge: {
          const QPoint to = ok_->mapToGlobal(ok_->rect().center() + QPoint(1, 0));
          QMouseEvent move(QEvent::MouseMove, ok_->mapFromGlobal(to), to, Qt::NoButton, Qt::NoButton,
                           Qt::NoModifier);
          QApplication::sendEvent(ok_, &move);
          break;
        }
        case Step::leave:
          leaveTheWindowAndComeBack();
          break;
        case Step::change:
          // The pointer brought there rests on it as what it offers changes.
          QCursor::setPos(ok_->mapToGlobal(ok_->rect().center()));
          guard_->restart();
          break;
      }
    }
    EXPECT_EQ(pressed_, c.pressed ? QStringList{QStringLiteral("OK")} : QStringList());
    delete surface_;
    QCursor::setPos(away);
    timers_.advance(1s);
  }
}

// A press refused leaves the keys where the user had them.
TEST_F(SurfaceGuardTest, ARefusedPressMovesNoKeys) {
  showSurface();
  userField_->setFocus();
  QTest::mouseClick(ok_, Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), userField_);
  EXPECT_TRUE(pressed_.isEmpty());
}

// Enter and Space press the button that has the keys, whichever it is. In the field, Enter gives what is in
// it once the user typed there, or always where the field holds the surface's offered answer; elsewhere it
// presses the default, "Cancel".
TEST_F(SurfaceGuardTest, EnterAndSpacePressTheFocusedButton) {
  // As in the browser, where Enter presses the focused button everywhere else.
  varnel::design::EnterPressesButtons enterPresses;
  enum class Keys { field, typedField, ok, cancel };
  struct Case {
    const char* what;
    Keys keys;
    Qt::Key key;
    SurfaceGuard::Submit submit;
    QString pressed;
  };
  const Case cases[] = {
      {"Enter, nothing typed into the field", Keys::field, Qt::Key_Return, SurfaceGuard::Submit::typed,
       "Cancel"},
      {"Enter, the field typed into", Keys::typedField, Qt::Key_Return, SurfaceGuard::Submit::typed, "OK"},
      {"Enter in a field that holds the offered answer", Keys::field, Qt::Key_Return,
       SurfaceGuard::Submit::always, "OK"},
      {"Enter, OK moved to", Keys::ok, Qt::Key_Return, SurfaceGuard::Submit::typed, "OK"},
      {"Enter, Cancel moved to", Keys::cancel, Qt::Key_Return, SurfaceGuard::Submit::typed, "Cancel"},
      {"Space, OK moved to", Keys::ok, Qt::Key_Space, SurfaceGuard::Submit::typed, "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pressed_.clear();
    submitWhen_ = c.submit;
    showSurface();
    timers_.advance(2s);
    if (c.keys == Keys::typedField) type(QStringLiteral("x"));
    QWidget* focus = c.keys == Keys::ok       ? static_cast<QWidget*>(ok_.data())
                     : c.keys == Keys::cancel ? static_cast<QWidget*>(cancel_.data())
                                              : static_cast<QWidget*>(answer_.data());
    focus->setFocus();
    QTest::keyClick(focus, c.key);
    EXPECT_EQ(pressed_, QStringList{c.pressed});
    delete surface_;
  }
}

// Long after the surface came, a key typed elsewhere starts a run that the surface's keys wait out: Tab from
// the user's field onto OK and Space at once press nothing, and the surface says to wait; a moment on they
// do. Letters typed at a button reach nothing, and are told with the keys held back once it goes.
TEST_F(SurfaceGuardTest, AKeyFollowingTypingElsewhereWaitsForAPause) {
  showSurface();
  timers_.advance(5s);
  userField_->setFocus();
  type(QStringLiteral("a"), 100ms);
  ok_->setFocus(Qt::TabFocusReason);
  QTest::keyClick(ok_, Qt::Key_Space);
  EXPECT_TRUE(pressed_.isEmpty());
  auto* notice = window_.findChild<varnel::browser::SurfaceGuardNotice*>();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->text(), QStringLiteral("Wait a moment, then choose"));
  timers_.advance(SurfaceGuardRules::kQuietTime);
  QTest::keyClick(ok_, Qt::Key_Space);
  EXPECT_EQ(pressed_, QStringList{QStringLiteral("OK")});
  type(QStringLiteral("no"));
  EXPECT_EQ(pressed_, QStringList{QStringLiteral("OK")});
  delete surface_;
  EXPECT_EQ(messages_->queue().current(), SurfaceGuardRules::notSent(3));
}

// A click the guard refuses is answered by the button at once, with what to do instead.
TEST_F(SurfaceGuardTest, ARefusedClickIsToldWhatToDo) {
  struct Case {
    const char* what;
    bool restingOnIt;
    std::chrono::milliseconds pressAt;
    QString told;
  };
  const Case cases[] = {
      {"a click as it came", false, 100ms, QStringLiteral("Wait a moment, then choose")},
      {"a click where the pointer rested as it came", true, 2s,
       QStringLiteral("Move the pointer onto a button to choose")},
  };
  const QPoint away = QCursor::pos();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    showSurface();
    if (c.restingOnIt) {
      QCursor::setPos(ok_->mapToGlobal(ok_->rect().center()));
      guard_->restart();
    }
    timers_.advance(c.pressAt);
    QTest::mouseClick(ok_, Qt::LeftButton);
    EXPECT_TRUE(pressed_.isEmpty());
    auto* notice = window_.findChild<varnel::browser::SurfaceGuardNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), c.told);
    EXPECT_FALSE(notice->geometry().intersects(QRect(ok_->mapTo(&window_, QPoint()), ok_->size())))
        << "the line covers the button";
    delete surface_;
    EXPECT_EQ(window_.findChild<varnel::browser::SurfaceGuardNotice*>(), nullptr);
    QCursor::setPos(away);
    timers_.advance(1s);
  }
}

// A sheet that slides up from the window's bottom edge is answered while it is still rising: the line the
// refused key brings stays wholly inside the window and the sheet's area, by the button, as the sheet goes
// on rising and once it rests.
TEST_F(SurfaceGuardTest, TheLineOfASlidingSheetCanBeReadWholeWhereverTheSheetIs) {
  auto* area = new QWidget(&window_);
  area->setGeometry(0, 40, 800, 560);
  auto* sheet = new QWidget(area);
  auto* column = new QVBoxLayout(sheet);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), sheet);
  column->addStretch(1);
  column->addWidget(cancel);
  column->addWidget(new QPushButton(QStringLiteral("Always allow"), sheet));
  // Just risen: only its top shows at the window's bottom edge.
  sheet->setGeometry(100, 540, 600, 200);
  auto* guard = new SurfaceGuard(area);
  guard->guard(cancel, Choice::keeps);
  area->show();
  cancel->setFocus();
  QTest::keyClick(cancel, Qt::Key_Space);
  timers_.advance(40ms);
  auto* notice = window_.findChild<varnel::browser::SurfaceGuardNotice*>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), QStringLiteral("Wait a moment, then choose"));
  const QRect readable = window_.rect().intersected(area->geometry());
  for (const int top : {540, 480, 420, 360}) {
    SCOPED_TRACE(top);
    sheet->move(100, top);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(readable.contains(notice->geometry())) << "cut off at " << notice->geometry().bottom();
    const QRect button(cancel->mapTo(&window_, QPoint()), cancel->size());
    if (window_.rect().contains(button)) {
      EXPECT_FALSE(notice->geometry().intersects(button)) << "the line covers the button";
      EXPECT_LE(std::abs(notice->geometry().center().y() - button.center().y()), 2 * button.height())
          << "the line away from the button";
    }
  }
}

}  // namespace
