#include "varnel/pages/onboarding_page.h"
#include "drawn_texts.h"
#include "event_wait.h"
#include "foundation/async/completion.h"
#include "foundation/errors.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/pages/browser_product_policy_page.h"
#include "varnel/pages/onboarding_art.h"
#include "varnel/pages/onboarding_rules.h"
#include "varnel/pages/privacy_policy_page.h"
#include "varnel_design/kit/enter_presses_buttons.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"
#include "varnel_platform/fake_url_launcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using foundation::async::Completion;
using varnel::pages::OnboardingPage;
using varnel::pages::OnboardingRules;

// The page's three callbacks, each answering what the test says, or waiting for the test when held.
struct Script {
  int signIns = 0;
  int defaults = 0;
  int completes = 0;
  bool signInAnswer = false;
  varnel::services::DefaultBrowserOutcome defaultAnswer = varnel::services::DefaultBrowserOutcome::noTool;
  bool completeFails = false;
  std::optional<Completion<bool>> held;

  static QCoro::Task<bool> answer(std::optional<Completion<bool>> held, bool value) {
    if (held) {
      const bool answered = co_await held->wait();
      co_return answered;
    }
    co_return value;
  }
  static QCoro::Task<varnel::services::DefaultBrowserOutcome> answerDefault(
      std::optional<Completion<bool>> held, varnel::services::DefaultBrowserOutcome value) {
    if (held) {
      const bool made = co_await held->wait();
      co_return made ? varnel::services::DefaultBrowserOutcome::made : value;
    }
    co_return value;
  }
  static QCoro::Task<void> complete(bool fails) {
    if (fails) throw foundation::StateError(QStringLiteral("Setup could not be saved."));
    co_return;
  }

  varnel::pages::OnboardingCallbacks callbacks() {
    return {[this] {
              ++completes;
              return complete(completeFails);
            },
            [this] {
              ++signIns;
              return answer(held, signInAnswer);
            },
            [this] {
              ++defaults;
              return answerDefault(held, defaultAnswer);
            }};
  }
};

class OnboardingPageTest : public ::testing::Test {
 protected:
  OnboardingPageTest() {
    page_ = new OnboardingPage(script_.callbacks(), std::make_shared<varnel::platform::FakeUrlLauncher>());
    stack_.setRoot(page_);
    stack_.resize(1000, 760);
    stack_.show();
  }

  QAbstractButton* button(const char* key) {
    return page_->findChild<QAbstractButton*>(QString::fromLatin1(key));
  }
  void settle() { QTest::qWait(5); }
  void toStep(int step) {
    while (page_->step() < step) {
      page_->step() == 1 ? button("onboarding-later")->click() : button("onboarding-primary")->click();
      settle();
    }
  }

  Script script_;
  varnel::design::PageStack stack_;
  OnboardingPage* page_;
};

TEST_F(OnboardingPageTest, GetStartedThenDoThisLaterReachTheLastStepWithoutSigningIn) {
  EXPECT_FALSE(button("onboarding-later")->isVisible());
  EXPECT_EQ(button("onboarding-primary")->text(), "Get started");
  button("onboarding-primary")->click();
  settle();
  EXPECT_EQ(page_->step(), 1);
  EXPECT_EQ(button("onboarding-primary")->text(), "Sign in to OLVEK");
  EXPECT_EQ(button("onboarding-later")->text(), "Do this later");
  button("onboarding-later")->click();
  EXPECT_EQ(page_->step(), 2);
  EXPECT_EQ(script_.signIns, 0);
  EXPECT_EQ(button("onboarding-primary")->text(), "Set as default");
  EXPECT_EQ(button("onboarding-later")->text(), "Not now");
  EXPECT_EQ(page_->findChild<QWidget*>("onboarding-step-indicator")->accessibleName(), "Step 3 of 3");
}

TEST_F(OnboardingPageTest, ADoublePressSignsInOnceAndEverythingWaitsMeanwhile) {
  toStep(1);
  script_.held.emplace();
  button("onboarding-primary")->click();
  button("onboarding-primary")->click();
  settle();
  EXPECT_EQ(script_.signIns, 1);
  EXPECT_TRUE(page_->isBusy());
  for (const char* key :
       {"onboarding-primary", "onboarding-later", "onboarding-skip", "onboarding-previous"}) {
    EXPECT_FALSE(button(key)->isEnabled()) << key;
  }
  script_.held->complete(false);
  settle();
  // A cancelled sign-in stays on the step without a word.
  EXPECT_EQ(page_->step(), 1);
  EXPECT_FALSE(page_->error().has_value());
  EXPECT_TRUE(button("onboarding-primary")->isEnabled());

  script_.held.reset();
  script_.signInAnswer = true;
  button("onboarding-primary")->click();
  settle();
  EXPECT_EQ(page_->step(), 2);
}

// "Set as default" says why it did not work, in the words of the desktop's answer followed by where to
// choose the browser instead, and stays; when the desktop took it, onboarding ends.
TEST_F(OnboardingPageTest, SetAsDefaultSaysWhyNotOrEndsWhenTheDesktopTookIt) {
  using varnel::services::DefaultBrowserOutcome;
  const QString later = u"You can choose VARNEL later in your device settings."_s;
  const struct {
    DefaultBrowserOutcome outcome;
    QString said;
  } cases[] = {
      {DefaultBrowserOutcome::noTool,
       u"This device has no xdg-mime to choose its default browser with. "_s + later},
      {DefaultBrowserOutcome::entryNotSaved, u"VARNEL couldn’t add itself to this device’s apps. "_s + later},
      {DefaultBrowserOutcome::refused, u"Your desktop couldn’t make VARNEL open your web links. "_s + later},
      {DefaultBrowserOutcome::elsewhere, u"Your desktop still opens web links in another app. "_s + later},
  };
  toStep(2);
  for (const auto& c : cases) {
    script_.defaultAnswer = c.outcome;
    button("onboarding-primary")->click();
    settle();
    EXPECT_EQ(page_->error(), c.said);
    EXPECT_EQ(page_->findChild<QLabel*>("onboarding-error")->text(), c.said);
    EXPECT_EQ(page_->step(), 2);
  }
  EXPECT_EQ(script_.completes, 0);

  script_.defaultAnswer = DefaultBrowserOutcome::made;
  button("onboarding-primary")->click();
  settle();
  EXPECT_EQ(script_.completes, 1);
  EXPECT_FALSE(page_->error().has_value());
  EXPECT_EQ(OnboardingRules::setDefaultText(DefaultBrowserOutcome::made),
            u"VARNEL now opens your web links."_s);
}

TEST_F(OnboardingPageTest, SkipNotNowAndAFailingEndShowTheStepSentenceAndStay) {
  const struct {
    int step;
    const char* key;
  } cases[] = {{0, "onboarding-skip"}, {2, "onboarding-later"}, {1, "onboarding-skip"}};
  script_.completeFails = true;
  int expected = 0;
  for (const auto& c : cases) {
    toStep(c.step);
    button(c.key)->click();
    settle();
    EXPECT_EQ(script_.completes, ++expected) << c.key;
    EXPECT_EQ(page_->error(), OnboardingPage::kStepFailed) << c.key;
    EXPECT_GE(page_->step(), c.step);
  }
}

TEST_F(OnboardingPageTest, BackStepsBackButNeverLeavesAndWaitsWhileBusy) {
  const struct {
    int step;
    bool busy;
    bool leave;
    std::optional<int> to;
  } rules[] = {{0, false, true, {}},
               {0, true, false, {}},
               {1, false, false, 0},
               {2, false, false, 1},
               {2, true, false, {}}};
  for (const auto& r : rules) {
    const auto back = OnboardingRules::back(r.step, r.busy);
    EXPECT_EQ(back.leave, r.leave);
    EXPECT_EQ(back.step, r.to);
  }
  toStep(2);
  QTest::keyClick(page_, Qt::Key_Escape);
  EXPECT_EQ(page_->step(), 1);
  QTest::keyClick(page_, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(page_->step(), 0);
  QTest::keyClick(page_, Qt::Key_Escape);
  EXPECT_EQ(page_->step(), 0);
  EXPECT_EQ(stack_.top(), page_);

  toStep(1);
  script_.held.emplace();
  button("onboarding-primary")->click();
  QTest::keyClick(page_, Qt::Key_Escape);
  EXPECT_EQ(page_->step(), 1);
  script_.held->complete(false);
  settle();
}

// At 800 pixels the art of the wide layout is as large as fits beside the 365 of the column, within the
// page's margins: (800 - 2 × 24 - 48 - 365) / 1.28; at 1,280 it is 440.
TEST_F(OnboardingPageTest, EightHundredPixelsIsWide) {
  const struct {
    int width;
    bool wide;
    double art;
  } cases[] = {{799, false, std::min(0.32 * (760 - 72), 260.0)},
               {800, true, (800 - 48 - 48 - 365) / 1.28},
               {1280, true, 440}};
  for (const auto& c : cases) {
    stack_.resize(c.width, 760);
    settle();
    EXPECT_EQ(page_->isWideLayout(), c.wide) << c.width;
    EXPECT_DOUBLE_EQ(page_->art()->artSize(), c.art) << c.width;
  }
}

// A window shorter than the page scrolls; each step still opens with its top bar in sight.
TEST_F(OnboardingPageTest, EveryStepOpensAtItsTopInAShortWindow) {
  stack_.resize(1280, 680);
  settle();
  EXPECT_GE(button("onboarding-skip")->mapTo(page_, QPoint(0, 0)).y(), 0) << "step 0";
  for (const int step : {1, 2}) {
    const char* key = step == 1 ? "onboarding-primary" : "onboarding-later";
    QTest::mouseClick(button(key), Qt::LeftButton);
    settle();
    ASSERT_EQ(page_->step(), step);
    QAbstractButton* previous = button("onboarding-previous");
    EXPECT_GE(previous->mapTo(page_, QPoint(0, 0)).y(), 0) << "step " << step;
    EXPECT_EQ(previous->visibleRegion().boundingRect(), previous->rect()) << "step " << step;
  }
}

// What the user cannot see of a step as drawn: a scroll bar, a text cut by the edge of what shows of it
// or lying outside the page, and any of `expected` not drawn at all.
QStringList unseen(OnboardingPage* page, const QStringList& expected) {
  QStringList faults;
  if (page->findChild<QScrollArea*>()->verticalScrollBar()->isVisible()) faults.append(u"a scroll bar"_s);
  test::DrawnTexts drawn(page->size());
  page->render(&drawn);
  const QRectF whole(QPointF(0, 0), QSizeF(page->size()));
  QStringList seen;
  for (const test::DrawnText& text : drawn.texts) {
    const QRectF shown = text.box & text.clip & whole;
    if (shown.isEmpty()) continue;
    if (shown.height() < text.box.height() - 1 || shown.width() < text.box.width() - 1) {
      faults.append(u"\""_s + text.text + u"\" cut"_s);
    } else {
      seen.append(text.text);
    }
  }
  const QString all = seen.join(u' ');
  for (const QString& text : expected) {
    if (!all.contains(text)) faults.append(u"\""_s + text + u"\" not drawn"_s);
  }
  return faults;
}

// Every step fits the page of the window's first size (1,280 × 720, less the custom frame's caption bar
// when it is on) and of every larger one, at the usual text size and at 130 %, with its error line too:
// no scroll bar, and every text drawn whole inside the page, the footer's last line included.
TEST_F(OnboardingPageTest, EveryStepFitsTheFirstWindowAndLargerOnesAtEveryTextSize) {
  const QStringList footer{u"AI requests you send are processed by OLVEK Cloud."_s,
                           u"By continuing, you agree to our"_s, u"Terms of Service"_s, u"Privacy Policy"_s};
  const QSize sizes[] = {{1280, 680}, {1280, 720}, {1366, 728}, {1440, 860}, {1920, 1040}, {2560, 680}};
  script_.completeFails = true;
  for (const double scale : {1.0, 1.3}) {
    varnel::design::TextScale::apply(&stack_, scale);
    for (const QSize size : sizes) {
      stack_.resize(size);
      for (const int step : {0, 1, 2}) {
        for (const bool withError : {false, true}) {
          SCOPED_TRACE(QStringLiteral("step %1%2, %3 x %4 at %5 %")
                           .arg(step)
                           .arg(withError ? " with its error" : "")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(scale * 100)
                           .toStdString());
          while (page_->step() > step) {
            button("onboarding-previous")->click();
            settle();
          }
          toStep(step);
          if (withError) {
            // Setting the default fails at the last step; ending onboarding fails at the others.
            button(step == 2 ? "onboarding-primary" : "onboarding-skip")->click();
            settle();
            ASSERT_TRUE(page_->error().has_value());
          }
          QCoreApplication::processEvents();
          QStringList expected = footer;
          expected << OnboardingRules::step(step).primary << u"Skip"_s;
          if (withError) expected << page_->error()->left(20);
          EXPECT_EQ(unseen(page_, expected), QStringList());
        }
      }
    }
  }
  varnel::design::TextScale::apply(&stack_, 1.0);
}

// "Sign in to OLVEK" pressed with the mouse, its dialog failing and closing: the step shows as it did,
// not scrolled, its top bar, its buttons and its footer whole, and the keys are back on the button the
// user pressed.
TEST_F(OnboardingPageTest, AStepIsNotLeftScrolledAfterTheSignInDialogCloses) {
  stack_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&stack_, test::kEventWaitMs));
  QScrollBar* bar = page_->findChild<QScrollArea*>()->verticalScrollBar();
  for (const double scale : {1.0, 1.3}) {
    SCOPED_TRACE(scale);
    varnel::design::TextScale::apply(&stack_, scale);
    stack_.resize(1280, 680);
    toStep(1);
    script_.held.emplace();
    QTest::mouseClick(button("onboarding-primary"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(page_->isBusy());
    script_.held->complete(false);
    settle();
    ASSERT_FALSE(page_->isBusy());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(unseen(page_, {u"Skip"_s, u"Sign in to OLVEK"_s, u"Do this later"_s, u"Privacy Policy"_s}),
              QStringList());
    QAbstractButton* previous = button("onboarding-previous");
    EXPECT_EQ(previous->visibleRegion().boundingRect(), previous->rect());
    EXPECT_TRUE(button("onboarding-primary")->hasFocus());
    script_.held.reset();
  }
  varnel::design::TextScale::apply(&stack_, 1.0);
}

TEST_F(OnboardingPageTest, TheFooterLinksOpenThePoliciesOverOnboarding) {
  button("onboarding-terms")->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return stack_.depth() == 1; }, test::kEventWaitMs));
  EXPECT_NE(qobject_cast<varnel::pages::TermsOfServicePage*>(stack_.top()), nullptr);
  stack_.back();
  button("onboarding-privacy")->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return stack_.depth() == 1; }, test::kEventWaitMs));
  EXPECT_NE(qobject_cast<varnel::pages::PrivacyPolicyPage*>(stack_.top()), nullptr);
  // Esc closes the policy page, not a step of onboarding.
  QTest::keyClick(stack_.top(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([this] { return stack_.depth() == 0; }, test::kEventWaitMs));
  EXPECT_EQ(page_->step(), 0);
}

// Back from a policy page the keys are on the link that opened it, however it was pressed and however the
// page was left: also when the click on the link was the one that brought the window forward, which left
// the keys nowhere for the page stack to give back. Enter then opens the page again and never ends
// onboarding through a button of the step.
TEST_F(OnboardingPageTest, BackFromAPolicyPageTheKeysAreOnTheLinkThatOpenedIt) {
  varnel::design::EnterPressesButtons enter;
  toStep(2);
  const struct {
    const char* how;
    const char* link;
    bool clickedFromAnotherWindow;
    bool byKeys;
    bool backButton;
  } cases[] = {
      {"a click, back with Escape", "onboarding-terms", false, false, false},
      {"a click that brought the window forward, back with Escape", "onboarding-terms", true, false, false},
      {"a click that brought the window forward, back with the page's button", "onboarding-terms", true,
       false, true},
      {"Enter on the link, back with the page's button", "onboarding-terms", false, true, true},
      {"a click that brought the window forward, Privacy Policy", "onboarding-privacy", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    QWidget other;
    if (c.clickedFromAnotherWindow) {
      other.show();
      other.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    } else {
      stack_.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&stack_));
      page_->findChild<QLabel*>("onboarding-title")->setFocus(Qt::OtherFocusReason);
    }
    QAbstractButton* link = button(c.link);
    if (c.byKeys) {
      link->setFocus(Qt::TabFocusReason);
      QTest::keyClick(link, Qt::Key_Return);
    } else {
      QTest::mouseClick(link, Qt::LeftButton);
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return stack_.depth() == 1; }, test::kEventWaitMs));
    if (c.clickedFromAnotherWindow) {
      other.hide();
      stack_.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&stack_));
    }
    if (c.backButton) {
      QAbstractButton* back = stack_.top()->findChild<QAbstractButton*>();
      ASSERT_NE(back, nullptr);
      back->click();
    } else {
      QTest::keyClick(stack_.top(), Qt::Key_Escape);
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return stack_.depth() == 0; }, test::kEventWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == link; }, test::kEventWaitMs))
        << "the keys are on "
        << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page_, Qt::Key_Return);
    settle();
    EXPECT_EQ(script_.completes, 0);
    EXPECT_EQ(page_->step(), 2);
    if (stack_.depth() > 0) stack_.back();
    ASSERT_TRUE(QTest::qWaitFor([this] { return stack_.depth() == 0; }, test::kEventWaitMs));
  }
}

// How a control is drawn: its shapes and their fills.
QStringList shapesOf(QWidget* widget) {
  test::DrawnTexts drawn(widget->size());
  widget->render(&drawn);
  QStringList shapes;
  for (const test::DrawnBox& box : drawn.boxes) {
    shapes.append(QStringLiteral("%1,%2 %3x%4 %5")
                      .arg(box.box.x())
                      .arg(box.box.y())
                      .arg(box.box.width())
                      .arg(box.box.height())
                      .arg(box.fill.isValid() ? box.fill.name(QColor::HexArgb) : u"stroke"_s));
  }
  return shapes;
}

// Where Tab takes the keys on every step, in the light and the dark theme, the control there is drawn
// otherwise than without the keys: the user sees where they are, a footer link as well as a button. The
// page and its scroll area, which show nothing of it, are no stops.
TEST_F(OnboardingPageTest, EveryStopOfTabShowsThatItHasTheKeys) {
  stack_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&stack_, test::kEventWaitMs));
  for (const varnel::design::VarnelTheme& theme :
       {varnel::design::varnelLightTheme(), varnel::design::varnelDarkTheme()}) {
    varnel::design::applyTheme(&stack_, theme);
    for (const int step : {0, 1, 2}) {
      while (page_->step() > step) {
        button("onboarding-previous")->click();
        settle();
      }
      toStep(step);
      QList<QWidget*> stops;
      for (int press = 0; press < 12; ++press) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page_, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (stops.contains(focused)) break;
        stops.append(focused);
      }
      ASSERT_FALSE(stops.isEmpty());
      for (QWidget* stop : stops) {
        SCOPED_TRACE(QStringLiteral("%1 theme, step %2, %3 (%4)")
                         .arg(theme.isDark() ? "dark" : "light")
                         .arg(step)
                         .arg(stop->objectName(), QString::fromLatin1(stop->metaObject()->className()))
                         .toStdString());
        stop->setFocus(Qt::TabFocusReason);
        const QStringList withKeys = shapesOf(stop);
        stop->clearFocus();
        EXPECT_NE(withKeys, shapesOf(stop));
      }
    }
  }
}

// A step that changes under the keys hands them to its title, whatever changed it: Enter on a button of
// the step before, Esc, or a sign-in whose dialog closes. A second Enter then presses nothing: no button
// of the new step ("Not now", "Set as default") answers a key the user meant for the step before.
TEST_F(OnboardingPageTest, ANewStepTakesTheKeysOnItsTitleSoThatNoEnterPressesItsButtons) {
  varnel::design::EnterPressesButtons enter;
  stack_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&stack_, test::kEventWaitMs));
  const struct {
    const char* how;
    int from;
    const char* pressed;
    Qt::Key key;
    int to;
  } cases[] = {
      {"Enter on Get started", 0, "onboarding-primary", Qt::Key_Return, 1},
      {"Enter on Do this later", 1, "onboarding-later", Qt::Key_Return, 2},
      {"Enter on Do this later, from the keypad", 1, "onboarding-later", Qt::Key_Enter, 2},
      {"Esc on the last step", 2, "onboarding-later", Qt::Key_Escape, 1},
      {"Esc on the second step", 1, "onboarding-primary", Qt::Key_Escape, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    while (page_->step() > c.from) {
      button("onboarding-previous")->click();
      settle();
    }
    toStep(c.from);
    const int calls = script_.completes + script_.defaults + script_.signIns;
    button(c.pressed)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), c.key);
    settle();
    ASSERT_EQ(page_->step(), c.to);
    EXPECT_EQ(QApplication::focusWidget(), page_->findChild<QLabel*>("onboarding-title"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(page_->step(), c.to);
    EXPECT_EQ(script_.completes + script_.defaults + script_.signIns, calls);
  }

  // "Sign in to OLVEK" pressed with Enter: its dialog takes the keys and closes once the user signed in.
  while (page_->step() > 1) {
    button("onboarding-previous")->click();
    settle();
  }
  toStep(1);
  script_.held.emplace();
  button("onboarding-primary")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(button("onboarding-primary"), Qt::Key_Return);
  auto* dialog = new varnel::design::BottomSheet(&stack_, new QLineEdit);
  dialog->open();
  settle();
  script_.held->complete(true);
  dialog->dismiss();
  settle();
  ASSERT_EQ(page_->step(), 2);
  EXPECT_EQ(QApplication::focusWidget(), page_->findChild<QLabel*>("onboarding-title"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
  EXPECT_EQ(page_->step(), 2);
  EXPECT_EQ(script_.completes + script_.defaults, 0);
}

}  // namespace
