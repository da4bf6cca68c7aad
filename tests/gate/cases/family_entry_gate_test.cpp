/*
 * Drives the entry gate on a running event loop and checks which view it shows: a screen of its
 * own (loading, error or child mode), onboarding, or the browser. The decision table is tested
 * alone first; the fixture then builds a gate from factories that log the container and privacy
 * holder each screen was given. Tests set the stored version before opening the gate, and change
 * the scripted status either then or before a reload. The child-mode flag is static and outlives a
 * test, so the fixture clears it each time.
 */
#include "varnel_app/family_entry_gate.h"
#include "app_container.h"
#include "engine/method_channel.h"
#include "event_wait.h"
#include "foundation/errors.h"
#include "run_task.h"
#include "scripted_family_mode.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/pages/family_gate_decision.h"
#include "varnel/services/family_mode_service.h"
#include "varnel_app/family_gate_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using varnel::app::FamilyEntryGate;
using varnel::pages::GateView;
using varnel::services::FamilyModeService;
using varnel::services::FamilyModeStatus;

TEST(FamilyGateDecisionTest, TheBrowserOnlyWithBrowsingAllowedChildModeOffAndOnboardingDone) {
  // Field order is browsing allowed, child mode supported, child mode active, child mode secured.
  const FamilyModeStatus regular{true, false, false, false};
  const FamilyModeStatus locked{false, false, false, false};
  const FamilyModeStatus child{true, true, true, true};
  const struct {
    std::optional<FamilyModeStatus> status;
    bool childActive;
    bool onboarded;
    GateView view;
  } cases[] = {
      {regular, false, true, GateView::app},       {regular, false, false, GateView::onboarding},
      {locked, false, true, GateView::onboarding}, {regular, true, true, GateView::own},
      {child, false, true, GateView::own},         {std::nullopt, false, true, GateView::own},
      {std::nullopt, false, false, GateView::own},
  };
  // The gate's own view wins: a missing status gives it whether or not onboarding is done, and
  // child mode gives it from either the flag or the status. The locked row goes to onboarding
  // although onboarded is true.
  for (const auto& c : cases) {
    EXPECT_EQ(varnel::pages::decideGateView(c.status, c.childActive, c.onboarded), c.view);
  }
}

// What a screen under the gate saw: its container and the privacy holder it read there.
struct Built {
  // Used only to compare addresses. The gate owns the container, so this pointer must not be
  // followed once the gate has dropped it.
  foundation::ProviderContainer* container;
  // Weak, so that the log does not keep a holder alive; expiry then shows that its container has
  // ended.
  std::weak_ptr<varnel::app::PrivacySettingsNotifier> privacy;
};

class FamilyEntryGateTest : public ::testing::Test {
 protected:
  FamilyEntryGateTest() {
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    family_ = std::make_unique<gate_test::ScriptedFamilyMode>(app_.get());
    FamilyModeService::childActive().set(false);
  }
  // The gate has no parent, so the fixture deletes it. Doing so in the destructor body ends it
  // before family_ and storage_, which its parts point into, are destroyed.
  ~FamilyEntryGateTest() override { delete gate_; }

  FamilyEntryGate::Parts parts() {
    FamilyEntryGate::Parts parts;
    // Each call gives a separate container over the same storage_, so a fresh browser sees the
    // stored preferences but gets its own holders.
    parts.newContainer = [this] {
      auto container = std::make_unique<foundation::ProviderContainer>();
      storage_.installOn(*container);
      return container;
    };
    parts.app = [this](foundation::ProviderContainer& container) { return screen("app", container, apps_); };
    parts.onboarding = [this](foundation::ProviderContainer& container,
                              FamilyEntryGate::CompleteOnboarding done) {
      // Kept so that a test can finish onboarding at a moment it chooses. It is empty until the
      // gate has built an onboarding screen.
      complete_ = std::move(done);
      return screen("onboarding", container, onboardings_);
    };
    parts.preferences = storage_.held.source();
    parts.family = family_.get();
    return parts;
  }
  QWidget* screen(const char* name, foundation::ProviderContainer& container, std::vector<Built>& log) {
    // Reads the provider as a real screen would while being built, so the log ties each holder to
    // the container it came from.
    log.push_back({&container, container.read(varnel::app::privacySettingsProvider)});
    auto* widget = new QWidget;
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  }
  void open() {
    gate_ = new FamilyEntryGate(parts());
    gate_->resize(900, 700);
    gate_->show();
  }
  // For the browser and onboarding the view value alone is not enough: the wait also needs the
  // built child, because tests use shownChild() right after. The gate's own view has no such child
  // to wait for.
  bool waitFor(GateView view) {
    return QTest::qWaitFor(
        [&] { return gate_->view() == view && (view == GateView::own || gate_->shownChild()); },
        test::kEventWaitMs);
  }
  QWidget* own(const char* key) { return gate_->ownScreen()->findChild<QWidget*>(QString::fromLatin1(key)); }
  // Takes raw JSON rather than an integer, so that a test can also store a value of the wrong
  // type.
  void storeVersion(nlohmann::ordered_json value) {
    storage_.prefs.setRaw(FamilyEntryGate::kVersionKey, value);
  }

  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::unique_ptr<gate_test::ScriptedFamilyMode> family_;
  test::AppContainer storage_;
  std::vector<Built> apps_;
  std::vector<Built> onboardings_;
  FamilyEntryGate::CompleteOnboarding complete_;
  FamilyEntryGate* gate_ = nullptr;
};

// The checks before waitFor() run without turning the event loop after show(). They prove that the
// first frame needs no status read and builds no browser, even with a stored version that leads
// straight to it.
TEST_F(FamilyEntryGateTest, TheFirstFrameIsTheLoadingScreenEvenWhenOnboardingIsDone) {
  storeVersion(1);
  open();
  EXPECT_EQ(gate_->view(), GateView::own);
  EXPECT_TRUE(own("family-gate-progress")->isVisible());
  EXPECT_FALSE(own("family-gate-open")->isVisible());
  EXPECT_EQ(family_->reads, 0);
  EXPECT_TRUE(apps_.empty());
  ASSERT_TRUE(waitFor(GateView::app));
  EXPECT_EQ(gate_->shownChild()->objectName(), "app");
}

TEST_F(FamilyEntryGateTest, OnboardingEndsInTheBrowserWithTheSameHoldersAndStoresTheVersion) {
  // Version 2 still leads to onboarding while 1 does not, so a larger number does not count as
  // done. Completing then overwrites the 2 with 1.
  storeVersion(2);
  open();
  ASSERT_TRUE(waitFor(GateView::onboarding));
  test::runTask(complete_());
  ASSERT_TRUE(waitFor(GateView::app));
  EXPECT_EQ(storage_.prefs.getInt(FamilyEntryGate::kVersionKey), 1);
  ASSERT_EQ(apps_.size(), 1u);
  EXPECT_EQ(apps_[0].container, onboardings_[0].container);
  EXPECT_EQ(apps_[0].privacy.lock(), onboardings_[0].privacy.lock());
  // Two expired holders would both lock to null and compare equal, so the check above needs this
  // one to mean anything.
  EXPECT_NE(apps_[0].privacy.lock(), nullptr);
}

TEST_F(FamilyEntryGateTest, ATextAsTheVersionKeepsTheErrorScreenThroughTryAgain) {
  // The text "1" is not read as the number 1: the load fails instead of falling back to onboarding
  // or the browser.
  storeVersion("1");
  open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return own("family-gate-error")->isVisible(); }, test::kEventWaitMs));
  EXPECT_EQ(qobject_cast<QLabel*>(own("family-gate-error"))->text(), FamilyEntryGate::kLoadFailed);
  EXPECT_FALSE(own("family-gate-progress")->isVisible());
  const int reads = family_->reads;
  qobject_cast<QAbstractButton*>(own("family-gate-retry"))->click();
  // The old error may still be visible just after the click, so waiting for it at once could pass
  // too early. A new read proves that the retry has begun; the next wait covers its end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return family_->reads > reads; }, test::kEventWaitMs));
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return own("family-gate-error")->isVisible() && !own("family-gate-progress")->isVisible(); },
      test::kEventWaitMs));
  EXPECT_EQ(gate_->view(), GateView::own);
  EXPECT_TRUE(apps_.empty() && onboardings_.empty());
}

TEST_F(FamilyEntryGateTest, WithoutBrowsingAllowedOnboardingShowsEvenWhenDone) {
  storeVersion(1);
  family_->answer = FamilyModeStatus{false, false, false, false};
  open();
  ASSERT_TRUE(waitFor(GateView::onboarding));
}

TEST_F(FamilyEntryGateTest, ChildModeReplacesTheBrowserAtOnceAndTheNextBrowserStartsAfresh) {
  storeVersion(1);
  open();
  ASSERT_TRUE(waitFor(GateView::app));
  // Becomes null when the widget is deleted, so the test can watch for the deletion without
  // touching a dead object.
  QPointer<QWidget> browser = gate_->shownChild();
  const int reads = family_->reads;
  // The checks that follow run without an event-loop turn: the flag alone must switch the view,
  // with no new status read. Deleting the browser may come later, hence the wait further down.
  FamilyModeService::childActive().set(true);
  EXPECT_EQ(gate_->view(), GateView::own);
  EXPECT_TRUE(own("family-gate-open")->isVisible());
  EXPECT_TRUE(own("family-gate-message")->isVisible());
  EXPECT_EQ(family_->reads, reads);
  EXPECT_TRUE(QTest::qWaitFor([&] { return browser.isNull(); }, test::kEventWaitMs));
  EXPECT_EQ(gate_->container(), nullptr);

  // The next load clears the flag from the status: a new container, new holders.
  FamilyModeService::childActive().set(false);
  ASSERT_TRUE(waitFor(GateView::app));
  ASSERT_EQ(apps_.size(), 2u);
  // The old browser's holders end with its container; the new one has its own.
  EXPECT_TRUE(QTest::qWaitFor([this] { return apps_[0].privacy.expired(); }, test::kEventWaitMs));
  EXPECT_NE(apps_[1].privacy.lock(), nullptr);
}

TEST_F(FamilyEntryGateTest, AFailedReadOnResumeReplacesTheBrowserAndTryAgainBuildsAFreshOne) {
  storeVersion(1);
  open();
  ASSERT_TRUE(waitFor(GateView::app));
  // An empty answer makes the next scripted read fail. Hiding and showing the gate then stands for
  // a resume, which triggers that read.
  family_->answer.reset();
  gate_->hide();
  gate_->show();
  ASSERT_TRUE(QTest::qWaitFor([this] { return own("family-gate-error")->isVisible(); }, test::kEventWaitMs));
  EXPECT_EQ(gate_->view(), GateView::own);
  // The default status has to allow browsing with child mode off, since the retry is expected to
  // end in the browser.
  family_->answer = FamilyModeStatus{};
  qobject_cast<QAbstractButton*>(own("family-gate-retry"))->click();
  ASSERT_TRUE(waitFor(GateView::app));
  ASSERT_EQ(apps_.size(), 2u);
  // The old browser's holders end with its container; the new one has its own.
  EXPECT_TRUE(QTest::qWaitFor([this] { return apps_[0].privacy.expired(); }, test::kEventWaitMs));
  EXPECT_NE(apps_[1].privacy.lock(), nullptr);
}

TEST_F(FamilyEntryGateTest, CompletingIsRefusedInChildModeAndWhenTheStoreRefuses) {
  storeVersion(0);
  open();
  ASSERT_TRUE(waitFor(GateView::onboarding));
  storage_.prefs.setFailWrites(true);
  // The message matters as well as the type, because both refusals in this test throw the same
  // StateError. ADD_FAILURE catches the case where nothing is thrown.
  try {
    test::runTask(complete_());
    ADD_FAILURE() << "a refused write must fail";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), FamilyEntryGate::kSetupNotSaved);
  }
  EXPECT_EQ(gate_->view(), GateView::onboarding);

  storage_.prefs.setFailWrites(false);
  // Sets the starting value again, so the final check on the version speaks only for the attempt
  // made in child mode.
  storeVersion(0);
  family_->answer = FamilyModeStatus{true, true, true, true};
  // Loads directly, so the gate has taken in the child-mode status before completion is tried.
  test::runTask(gate_->load());
  try {
    test::runTask(complete_());
    ADD_FAILURE() << "completing in child mode must fail";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), FamilyEntryGate::kLeaveFamilyFirst);
  }
  EXPECT_EQ(storage_.prefs.getInt(FamilyEntryGate::kVersionKey), 0);
}

TEST_F(FamilyEntryGateTest, OpenFamilyBrowsingPressedTwiceOpensOnce) {
  family_->answer = FamilyModeStatus{true, true, true, true};
  std::vector<engine::MethodResult> pending;
  engine::MethodChannel(FamilyModeService::kChannel, host_.get())
      .setMethodCallHandler([&](const engine::MethodCall&, engine::MethodResult result) {
        // Keeps the result unanswered, which leaves the open call in flight for as long as the
        // test needs.
        pending.push_back(std::move(result));
      });
  open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return own("family-gate-open")->isVisible(); }, test::kEventWaitMs));
  auto* button = qobject_cast<QAbstractButton*>(own("family-gate-open"));
  button->click();
  button->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pending.empty(); }, test::kEventWaitMs));
  // Gives a second call time to arrive, had the second click sent one, before the calls are
  // counted.
  QTest::qWait(10);
  EXPECT_EQ(pending.size(), 1u);
  EXPECT_FALSE(button->isEnabled());
  // Answering ends the open call and enables the button again. The scripted status still reports
  // child mode as active, so the gate stays on its own view.
  pending.front().success();
  ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, test::kEventWaitMs));
  EXPECT_EQ(gate_->view(), GateView::own);
}

}  // namespace
