/*
 * Checks the family mode service over a connected messenger pair: what it answers, what it sends
 * on the family channel and how the static child-mode flag moves around a call. The fixture logs
 * flag changes and, once serve() has run, incoming calls. Without serve() nothing answers, which
 * is how the failure path is reached.
 */
#include "varnel/services/family_mode_service.h"
#include "engine/channel_exceptions.h"
#include "engine/method_channel.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using varnel::services::FamilyModeService;

class FamilyModeServiceTest : public ::testing::Test {
 protected:
  FamilyModeServiceTest() {
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    FamilyModeService::childActive().set(false);
    // Listening starts after the reset, so a flag left on by an earlier test does not show up in
    // seen_.
    subscription_ = FamilyModeService::childActive().listen([this](bool active) { seen_.push_back(active); });
  }

  // The native side of the family channel, answering every call and keeping it.
  void serve() {
    engine::MethodChannel(FamilyModeService::kChannel, host_.get())
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          calls_.push_back(call);
          result.success();
        });
  }

  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
  std::vector<engine::MethodCall> calls_;
  std::vector<bool> seen_;
  // Declared last so that it is destroyed first, before the seen_ its listener writes to.
  foundation::Subscription subscription_;
};

TEST_F(FamilyModeServiceTest, StatusIsTheFixedAnswerWithoutAskingTheNativeSide) {
  serve();
  FamilyModeService service(app_.get());
  const auto status = test::runTask(service.status());
  EXPECT_TRUE(status.browsingAllowed);
  EXPECT_FALSE(status.childModeSupported);
  EXPECT_FALSE(status.childModeActive);
  EXPECT_FALSE(status.childModeSecured);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(FamilyModeServiceTest, OpenWithoutAHandlerHoldsTheFlagWhilePendingThenFails) {
  FamilyModeService service(app_.get());
  // The flag is already on before the task is run to its end: open() sets it when called, and the
  // failure takes it back.
  auto opening = service.open();
  EXPECT_TRUE(FamilyModeService::childActive().state());
  EXPECT_THROW(test::runTask(std::move(opening)), engine::MissingPluginException);
  EXPECT_FALSE(FamilyModeService::childActive().state());
  EXPECT_EQ(seen_, (std::vector<bool>{true, false}));
}

TEST_F(FamilyModeServiceTest, OpenSendsOneChildCallCarryingOnlyTheConfigureFlag) {
  serve();
  FamilyModeService service(app_.get());
  for (const bool configure : {false, true}) {
    // Makes the count below cover this round only. The second round starts with the flag still on
    // from the first, and open() must send its call all the same.
    calls_.clear();
    test::runTask(configure ? service.open(true) : service.open());
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].method, "child");
    EXPECT_EQ(calls_[0].arguments,
              engine::EncodableValue(engine::EncodableMap{
                  {engine::EncodableValue("configure"), engine::EncodableValue(configure)}}));
    // The native side took over: the flag stays until the gate reads the status again.
    EXPECT_TRUE(FamilyModeService::childActive().state());
  }
}

}  // namespace
