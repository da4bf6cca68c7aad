/*
 * Feeds hit-test codes to a host::CaptionInput as mouse moves, presses and releases, and checks
 * what comes out: button names reported as hovers and codes run as actions. The fixture's
 * callbacks append both to vectors, so a test can compare the exact sequence, where an empty name
 * means the hover was taken away. A separate test at the end checks which system menu entries are
 * on for a restored and for a maximized window.
 */
#include "host/caption_input.h"
#include "host/hit_test_code.h"
#include "host/system_menu_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CaptionInputTest : public ::testing::Test {
 protected:
  // The callbacks reach channel_, hovers_ and actions_ through this, and those are declared after
  // input_. They may therefore run only once the fixture is fully built, not from the constructor
  // of CaptionInput.
  host::CaptionInput input_{[this](std::string_view button) {
                              if (!channel_) {
                                // False stands for a hover that could not be delivered, and
                                // nothing is recorded for it.
                                return false;
                              }
                              hovers_.emplace_back(button);
                              return true;
                            },
                            [this](int code) { actions_.push_back(code); }};
  bool channel_ = true;
  std::vector<std::string> hovers_;
  std::vector<int> actions_;
};

TEST_F(CaptionInputTest, PressAndReleaseOnTheSameButtonRunsItsAction) {
  input_.nonClientMove(host::kHitCaption);
  input_.nonClientMove(host::kHitClose);
  EXPECT_TRUE(input_.leftPress(host::kHitClose));
  EXPECT_TRUE(input_.pressedMove(host::kHitClose));
  EXPECT_TRUE(input_.leftRelease(host::kHitClose));
  EXPECT_EQ(hovers_, (std::vector<std::string>{"close", ""})) << "no second hover on the press";
  EXPECT_EQ(actions_, std::vector<int>{host::kHitClose});
  EXPECT_EQ(input_.pressedButton(), host::kHitNowhere);
}

TEST_F(CaptionInputTest, ReleaseOnAnotherButtonDoesNothing) {
  input_.leftPress(host::kHitMaximize);
  input_.pressedMove(host::kHitClose);
  // The press began on maximize, so the release on close matches no press and only clears the
  // hover.
  input_.leftRelease(host::kHitClose);
  EXPECT_EQ(hovers_, (std::vector<std::string>{"maximize", "close", ""}));
  EXPECT_TRUE(actions_.empty());
}

TEST_F(CaptionInputTest, ReleaseOutsideEveryButtonDoesNothing) {
  input_.leftPress(host::kHitMinimize);
  input_.pressedMove(host::kHitNowhere);
  input_.leftRelease(host::kHitNowhere);
  // The move off the buttons already sent the empty name, so the release adds no second one.
  EXPECT_EQ(hovers_, (std::vector<std::string>{
                         "minimize",
                         "",
                     }));
  EXPECT_TRUE(actions_.empty());
  EXPECT_EQ(input_.hoveredButton(), host::kHitNowhere);
}

TEST_F(CaptionInputTest, OtherPartsDoNotTakeThePress) {
  for (int code :
       {host::kHitCaption, host::kHitClient, host::kHitLeft, host::kHitTopLeft, host::kHitNowhere}) {
    EXPECT_FALSE(input_.leftPress(code)) << code;
  }
  // No press was taken above, so moves and releases are declined as well.
  EXPECT_FALSE(input_.pressedMove(host::kHitClose));
  EXPECT_FALSE(input_.leftRelease(host::kHitClose));
  EXPECT_TRUE(actions_.empty());
}

TEST_F(CaptionInputTest, LosingThePressClearsItAndTheHover) {
  input_.leftPress(host::kHitClose);
  input_.pressLost();
  EXPECT_EQ(input_.pressedButton(), host::kHitNowhere);
  EXPECT_FALSE(input_.leftRelease(host::kHitClose));
  EXPECT_EQ(hovers_, (std::vector<std::string>{"close", ""}));
  EXPECT_TRUE(actions_.empty());
}

TEST_F(CaptionInputTest, HoverIsSentOnlyWhenTheButtonChanges) {
  input_.nonClientMove(host::kHitMinimize);
  input_.nonClientMove(host::kHitMinimize);
  input_.nonClientMove(host::kHitCaption);
  input_.nonClientMove(host::kHitTop);
  input_.nonClientLeave();
  // Caption and top edge both count as no button: the first sends the empty name, the second and
  // the leave send nothing.
  EXPECT_EQ(hovers_, (std::vector<std::string>{"minimize", ""}));
}

TEST_F(CaptionInputTest, WithoutAFrameChannelTheHoverStaysAsItWas) {
  channel_ = false;
  input_.nonClientMove(host::kHitClose);
  EXPECT_EQ(input_.hoveredButton(), host::kHitNowhere);
  channel_ = true;
  // The undelivered hover was not remembered, so the same button counts as a change and is sent
  // now.
  input_.nonClientMove(host::kHitClose);
  EXPECT_EQ(hovers_, std::vector<std::string>{"close"});
}

TEST(SystemMenuState, GreysByTheMaximizedState) {
  const host::SystemMenuState restored = host::systemMenuState(false);
  EXPECT_FALSE(restored.restore);
  EXPECT_TRUE(restored.move && restored.size && restored.maximize && restored.minimize && restored.close);
  const host::SystemMenuState maximized = host::systemMenuState(true);
  EXPECT_TRUE(maximized.restore && maximized.minimize && maximized.close);
  EXPECT_FALSE(maximized.move || maximized.size || maximized.maximize);
}

}  // namespace
