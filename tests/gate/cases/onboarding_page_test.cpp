#include "varnel/pages/onboarding_page.h"
#include "event_wait.h"
#include "foundation/async/completion.h"
#include "foundation/errors.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/pages/browser_product_policy_page.h"
#include "varnel/pages/onboarding_art.h"
#include "varnel/pages/onboarding_rules.h"
#include "varnel/pages/privacy_policy_page.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_platform/fake_url_launcher.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using foundation::async::Completion;
using varnel::pages::OnboardingPage;
using varnel::pages::OnboardingRules;

// The page's three callbacks, each answering what the test says, or waiting for the test when held.
struct Script {
  int signIns = 0;
  int defaults = 0;
  int completes = 0;
  bool signInAnswer = false;
  bool defaultAnswer = false;
  bool completeFails = false;
  std::optional<Completion<bool>> held;

  static QCoro::Task<bool> answer(std::optional<Completion<bool>> held, bool value) {
    if (held) {
      const bool answered = co_await held->wait();
      co_return answered;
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
              return answer(held, defaultAnswer);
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

TEST_F(OnboardingPageTest, SetAsDefaultCompletesOnlyWhenTheDesktopTookIt) {
  toStep(2);
  button("onboarding-primary")->click();
  settle();
  EXPECT_EQ(script_.completes, 0);
  EXPECT_EQ(page_->error(), OnboardingPage::kDefaultLater);
  EXPECT_EQ(page_->findChild<QLabel*>("onboarding-error")->text(), OnboardingPage::kDefaultLater);
  EXPECT_EQ(page_->step(), 2);

  script_.defaultAnswer = true;
  button("onboarding-primary")->click();
  settle();
  EXPECT_EQ(script_.completes, 1);
  EXPECT_FALSE(page_->error().has_value());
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

TEST_F(OnboardingPageTest, EightHundredPixelsIsWide) {
  for (const auto& [width, wide] : {std::pair{799, false}, std::pair{800, true}}) {
    stack_.resize(width, 760);
    settle();
    EXPECT_EQ(page_->isWideLayout(), wide) << width;
    EXPECT_EQ(page_->art()->artSize(), wide ? 440.0 : std::min(0.32 * (760 - 72), 260.0));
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

}  // namespace
