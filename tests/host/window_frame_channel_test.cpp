/*
 * Drives the window frame channel from the app's end, with a fake window that records what it is
 * told to do. Calls go in through the test base's messenger pair. Replies, the channel's own state
 * and the fake's records are then compared. In the other direction a handler on the app side
 * collects the events the channel sends, and these are read only after drain() has let them
 * arrive.
 */
#include "host/window_frame_channel.h"
#include "host/hit_test_code.h"

#include "channel_test_base.h"

#include <string>
#include <vector>

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodReply;

const QString kFrameChannel = QStringLiteral("varnel/window_frame");

class FakeWindow : public host::FrameWindow {
 public:
  bool hitTestHookInstalled() const override { return hookInstalled; }
  double pixelRatio() const override { return 1.25; }
  void removeSystemFrame() override { ++frameRemovals; }
  bool isMaximized() const override { return maximized; }
  bool isFocused() const override { return focused; }
  // Button commands arrive as hit test codes. The two calls below have no code, so they leave
  // marks of their own, and one list keeps the order of all commands.
  void runCaptionAction(int code) override { actions.push_back(code); }
  void startDragging() override { actions.push_back(-100); }
  void showSystemMenuAtCursor() override { actions.push_back(-200); }

  bool hookInstalled = true;
  bool maximized = false;
  bool focused = true;
  int frameRemovals = 0;
  std::vector<int> actions;
};

class WindowFrameTest : public host_test::ChannelTestBase {
 protected:
  WindowFrameTest() : frame_(host_.get(), window_) {
    engine::MethodChannel(kFrameChannel, app_.get())
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          events_.push_back(call);
          result.success();
        });
  }

  // Declared before frame_, which is built from it: members are made in this order and destroyed
  // in reverse, so the window outlives the channel.
  FakeWindow window_;
  host::WindowFrameChannel frame_;
  std::vector<engine::MethodCall> events_;
};

TEST_F(WindowFrameTest, InitializeSwitchesTheFrameOnOnceAndReportsTheState) {
  // Differs from the fake's default, so the reply has to come from the window itself.
  window_.maximized = true;
  const MethodReply first = call(kFrameChannel, "initialize");
  ASSERT_EQ(first.kind, MethodReply::Kind::Success);
  EXPECT_EQ(first.value, EncodableValue(EncodableMap{{"maximized", true}, {"focused", true}}));
  EXPECT_TRUE(frame_.frameActive());
  EXPECT_DOUBLE_EQ(frame_.frameScale(), 1.25);

  // Changed between the calls: the second reply must read the state afresh, while the system frame
  // is still removed just once.
  window_.focused = false;
  const MethodReply second = call(kFrameChannel, "initialize");
  EXPECT_EQ(second.value, EncodableValue(EncodableMap{{"maximized", true}, {"focused", false}}));
  EXPECT_EQ(window_.frameRemovals, 1);
}

TEST_F(WindowFrameTest, InitializeFailsWhenHitTestsCannotReachTheWindow) {
  window_.hookInstalled = false;
  const MethodReply reply = call(kFrameChannel, "initialize");
  EXPECT_EQ(reply.kind, MethodReply::Kind::Error);
  EXPECT_EQ(reply.code, "native_frame_unavailable");
  EXPECT_EQ(reply.message, "The native window frame could not be initialized.");
  EXPECT_TRUE(reply.details.isNull());
  EXPECT_FALSE(frame_.frameActive());
  EXPECT_EQ(window_.frameRemovals, 0);
}

TEST_F(WindowFrameTest, SetRegionsReplacesTheRegionsAndRefusesANonMap) {
  // "close" is one flat list of four numbers, "drag" a list of such lists. The scale is sent as
  // the integer 2 and read back as 2.0.
  const EncodableMap regions{{"scale", 2},
                             {"drag", EncodableList{EncodableList{0, 0, 600, 32}}},
                             {"close", EncodableList{754, 0, 46, 32}}};
  EXPECT_EQ(call(kFrameChannel, "setRegions", regions).kind, MethodReply::Kind::Success);
  EXPECT_DOUBLE_EQ(frame_.frameScale(), 2.0);
  ASSERT_EQ(frame_.regions().drag.size(), 1u);
  EXPECT_EQ(frame_.regions().close, (host::FrameRect{754, 0, 46, 32}));

  // No value at all and an empty list: neither is a map, so both get the same error.
  for (const EncodableValue& bad : {EncodableValue(), EncodableValue(EncodableList{})}) {
    const MethodReply reply = call(kFrameChannel, "setRegions", bad);
    EXPECT_EQ(reply.kind, MethodReply::Kind::Error);
    EXPECT_EQ(reply.code, "invalid_regions");
    EXPECT_EQ(reply.message, "Window regions must be a map.");
  }
  // A refused call leaves the regions of the last good one in place.
  EXPECT_EQ(frame_.regions().close, (host::FrameRect{754, 0, 46, 32}));
}

TEST_F(WindowFrameTest, CommandsReplyAndThenAct) {
  for (const char* method : {"minimize", "toggleMaximize", "close", "startDragging", "showSystemMenu"}) {
    EXPECT_EQ(call(kFrameChannel, method).kind, MethodReply::Kind::Success) << method;
  }
  // The list follows the order of the loop: three hit codes, then the fake's marks for dragging
  // and the system menu.
  EXPECT_EQ(window_.actions,
            (std::vector<int>{host::kHitMinimize, host::kHitMaximize, host::kHitClose, -100, -200}));
}

TEST_F(WindowFrameTest, UnknownAndMiscasedMethodsAreNotImplemented) {
  // Names must match in full and in case: "maximize" is no command, although "toggleMaximize" is.
  EXPECT_EQ(call(kFrameChannel, "Minimize").kind, MethodReply::Kind::NotImplemented);
  EXPECT_EQ(call(kFrameChannel, "maximize").kind, MethodReply::Kind::NotImplemented);
  EXPECT_TRUE(window_.actions.empty());
}

TEST_F(WindowFrameTest, StateChangesAreSentOncePerChangeOfThePairWhileTheFrameIsActive) {
  window_.maximized = true;
  frame_.notifyStateIfChanged();
  drain();
  EXPECT_TRUE(events_.empty()) << "nothing before the frame is on";

  // The reply already tells the app "maximized, focused", so the notify after it sends nothing. Of
  // the four notifies from here on, only the second and the fourth find a changed pair, which
  // makes two events.
  call(kFrameChannel, "initialize");
  frame_.notifyStateIfChanged();
  window_.maximized = false;
  frame_.notifyStateIfChanged();
  frame_.notifyStateIfChanged();
  window_.focused = false;
  frame_.notifyStateIfChanged();
  drain();
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].method, "stateChanged");
  EXPECT_EQ(events_[0].arguments, EncodableValue(EncodableMap{{"maximized", false}, {"focused", true}}));
  EXPECT_EQ(events_[1].arguments, EncodableValue(EncodableMap{{"maximized", false}, {"focused", false}}));
}

TEST_F(WindowFrameTest, CaptionHoverCarriesTheButtonName) {
  // Sent without "initialize": unlike the state events, a hover does not wait for the frame to be
  // on.
  frame_.sendCaptionHover("close");
  drain();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].method, "captionHover");
  EXPECT_EQ(events_[0].arguments, EncodableValue(EncodableMap{{"button", "close"}}));
}

}  // namespace
