/*
 * Presses the settings page's open button under different scripted statuses and checks that it
 * either opens child mode or shows the unavailable message. The status decides whether the family
 * channel is called at all; after that, the handler on the host end decides the outcome. The
 * shared flag shows whether child mode was left on, so the fixture clears it first.
 */
#include "varnel/pages/family_settings_page.h"
#include "engine/method_channel.h"
#include "event_wait.h"
#include "scripted_family_mode.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel_design/kit/message_bar.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::pages::FamilySettingsPage;
using varnel::services::FamilyModeService;

class FamilySettingsPageTest : public ::testing::Test {
 protected:
  FamilySettingsPageTest() {
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    family_ = std::make_unique<gate_test::ScriptedFamilyMode>(app_.get());
    FamilyModeService::childActive().set(false);
  }

  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::unique_ptr<gate_test::ScriptedFamilyMode> family_;
};

TEST_F(FamilySettingsPageTest, WithoutChildModeSupportAPressOnlyShowsTheMessage) {
  int calls = 0;
  engine::MethodChannel(FamilyModeService::kChannel, host_.get())
      .setMethodCallHandler([&](const engine::MethodCall&, engine::MethodResult result) {
        ++calls;
        result.success();
      });
  // Support and security are both required, so each row lacks at least one of them. For example,
  // {true, false} is supported but not secured and still ends in the message.
  const struct {
    bool supported;
    bool secured;
  } cases[] = {{false, false}, {true, false}, {false, true}};
  for (const auto& c : cases) {
    family_->answer = varnel::services::FamilyModeStatus{true, c.supported, false, c.secured};
    FamilySettingsPage page(*family_);
    page.show();
    page.openButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page.messages()->shownText() == FamilySettingsPage::kUnavailable; },
                        test::kEventWaitMs));
    EXPECT_FALSE(FamilyModeService::childActive().state());
  }
  // Counted over all three rounds: the page must turn the press down from the status alone,
  // without reaching the native side.
  EXPECT_EQ(calls, 0);
}

TEST_F(FamilySettingsPageTest, AFailingNativeSideEndsInTheSameMessageWithChildModeOff) {
  // This status lets the press through, but no handler is set on host_, so the failure comes from
  // the call itself. The user sees the same text as without support, and the flag must not stay
  // on.
  family_->answer = varnel::services::FamilyModeStatus{true, true, false, true};
  FamilySettingsPage page(*family_);
  page.show();
  page.openButton()->click();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return page.messages()->shownText() == FamilySettingsPage::kUnavailable; }, test::kEventWaitMs));
  EXPECT_FALSE(FamilyModeService::childActive().state());
}

TEST_F(FamilySettingsPageTest, WithSupportAndAWorkingChannelChildModeOpensConfigured) {
  family_->answer = varnel::services::FamilyModeStatus{true, true, false, true};
  std::vector<engine::EncodableValue> arguments;
  engine::MethodChannel(FamilyModeService::kChannel, host_.get())
      .setMethodCallHandler([&](const engine::MethodCall& call, engine::MethodResult result) {
        arguments.push_back(call.arguments);
        result.success();
      });
  FamilySettingsPage page(*family_);
  page.show();
  page.openButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !arguments.empty(); }, test::kEventWaitMs));
  // The page asks for configure as true, whereas a plain open() sends false.
  EXPECT_EQ(arguments.front(), engine::EncodableValue(engine::EncodableMap{
                                   {engine::EncodableValue("configure"), engine::EncodableValue(true)}}));
  // The flag stays on after the successful answer, because child mode has taken over.
  EXPECT_TRUE(QTest::qWaitFor([] { return FamilyModeService::childActive().state(); }, test::kEventWaitMs));
  EXPECT_EQ(page.messages()->shownText(), "");
}

}  // namespace
