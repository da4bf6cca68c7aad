/*
 * Runs the window frame controller against a fake host over an in-process messenger pair and
 * checks the calls that cross it. Initialization decides whether the controller is on; after that
 * the host's calls change its state and notify listeners, and the controller's commands and region
 * payloads go out. Registered regions and header changes are gathered and sent by the event loop,
 * so tests call drain before they look at the payloads the host received. The route observer tests
 * push and pop pages and watch which header the controller ends up with.
 */
#include "varnel/app/window_frame_controller.h"
#include "engine/channel_exceptions.h"
#include "engine/encodable_json.h"
#include "fake_host.h"
#include "run_task.h"
#include "varnel/app/window_frame_route_observer.h"

#include <gtest/gtest.h>

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using frame_test::drain;
using frame_test::FakeHostChannel;
using varnel::app::FrameRect;
using varnel::app::WindowFrameController;
using varnel::app::WindowHeader;

namespace {

class WindowFrameControllerTest : public ::testing::Test {
 protected:
  // host_ is only the far messenger end here. Each test puts its own fake host on it, or none at
  // first, since how initialize is answered is what some of them vary.
  WindowFrameControllerTest() { std::tie(app_, host_) = engine::Messenger::createPair(); }

  // A host that serves the channel and answers "initialize" with the given state.
  std::unique_ptr<FakeHostChannel> serveFrame(EncodableValue initializeReply = EncodableMap{}) {
    auto host = std::make_unique<FakeHostChannel>(WindowFrameController::kChannel, host_.get());
    // The reply is copied into the answer, which runs after this function has returned.
    host->answer = [initializeReply](const engine::MethodCall& call, const engine::MethodResult& result) {
      result.success(call.method == "initialize" ? initializeReply : EncodableValue());
    };
    return host;
  }

  void sendFromHost(const FakeHostChannel& host, const QString& method, EncodableValue arguments = {}) {
    test::runTask(host.channel().invokeMethod(method, std::move(arguments)));
  }

  // Comparing the JSON text also fixes the key order and the number form, such as 1.0 for a whole
  // scale.
  std::string payloadText(const engine::MethodCall& call) { return engine::toJson(call.arguments).dump(); }

  std::unique_ptr<engine::Messenger> app_;
  std::unique_ptr<engine::Messenger> host_;
};

TEST_F(WindowFrameControllerTest, InitializeTakesTheHostsStateAndKeepsWhatItLeavesOut) {
  const auto host = serveFrame(EncodableMap{{"maximized", true}});
  WindowFrameController frame(app_.get());
  int notified = 0;
  const auto subscription = frame.listen([&notified] { ++notified; });

  test::runTask(frame.initialize());

  EXPECT_TRUE(frame.available());
  EXPECT_TRUE(frame.maximized());
  // The reply names only maximized, so focused keeps the value true it had before the reply.
  EXPECT_TRUE(frame.focused());
  EXPECT_EQ(notified, 1);
}

TEST_F(WindowFrameControllerTest, WithoutAHostHandlerTheFrameStaysOffAndCommandsDoNothing) {
  WindowFrameController frame(app_.get());
  test::runTask(frame.initialize());
  EXPECT_FALSE(frame.available());

  // A host that appears later still hears nothing: the frame never came on.
  FakeHostChannel late(WindowFrameController::kChannel, host_.get());
  test::runTask(frame.minimize());
  // Here this serves only as a key for the region. With the frame off, neither the command above
  // nor this registration may produce a call.
  frame.registerRegion(
      this, WindowHeader::browser, "drag",
      [] {
        return FrameRect{0, 0, 10, 10};
      },
      1.0);
  drain();
  EXPECT_TRUE(late.calls.empty());
}

TEST_F(WindowFrameControllerTest, AnErrorAnswerLeavesTheFrameOffWithoutFailing) {
  FakeHostChannel host(WindowFrameController::kChannel, host_.get());
  host.answer = [](const engine::MethodCall&, const engine::MethodResult& result) {
    result.error("native_frame_unavailable", "The native window frame could not be initialized.");
  };
  WindowFrameController frame(app_.get());
  EXPECT_NO_THROW(test::runTask(frame.initialize()));
  EXPECT_FALSE(frame.available());
}

TEST_F(WindowFrameControllerTest, OtherFailuresReachTheCaller) {
  FakeHostChannel host(WindowFrameController::kChannel, host_.get());
  host.answer = [](const engine::MethodCall&, const engine::MethodResult& result) {
    result.notImplemented();
  };
  WindowFrameController frame(app_.get());
  // An error answer is taken as a frame that is not there, but a host that answers without
  // implementing initialize is reported to the caller. Both leave the frame off.
  EXPECT_THROW(test::runTask(frame.initialize()), engine::NotImplementedException);
  EXPECT_FALSE(frame.available());
}

TEST_F(WindowFrameControllerTest, HostCallsUpdateTheStateAndNotify) {
  const auto host = serveFrame();
  WindowFrameController frame(app_.get());
  test::runTask(frame.initialize());
  int notified = 0;
  const auto subscription = frame.listen([&notified] { ++notified; });

  sendFromHost(*host, "stateChanged", EncodableMap{{"maximized", true}, {"focused", false}});
  EXPECT_TRUE(frame.maximized());
  EXPECT_FALSE(frame.focused());
  EXPECT_EQ(notified, 1);

  // Not a map, or null values: nothing changes, the listeners still hear of it.
  sendFromHost(*host, "stateChanged", "maximized");
  sendFromHost(*host, "stateChanged", EncodableMap{{"maximized", nullptr}});
  EXPECT_TRUE(frame.maximized());
  // One notification from the first call and one from each of the two that changed nothing.
  EXPECT_EQ(notified, 3);

  sendFromHost(*host, "captionHover", EncodableMap{{"button", "close"}});
  EXPECT_EQ(frame.hoveredButton(), "close");
  sendFromHost(*host, "captionHover");
  EXPECT_EQ(frame.hoveredButton(), "");
  // A button that is not a string counts as no button. The three hover calls each notify, even
  // where the name stays empty, which takes the count from 3 to 6.
  sendFromHost(*host, "captionHover", EncodableMap{{"button", 3}});
  EXPECT_EQ(frame.hoveredButton(), "");
  EXPECT_EQ(notified, 6);

  // Unknown calls are answered and ignored.
  EXPECT_NO_THROW(sendFromHost(*host, "somethingElse"));
  EXPECT_EQ(notified, 6);
}

TEST_F(WindowFrameControllerTest, CommandsGoToTheHostWhileAvailable) {
  const auto host = serveFrame();
  WindowFrameController frame(app_.get());
  test::runTask(frame.initialize());
  test::runTask(frame.minimize());
  test::runTask(frame.toggleMaximize());
  test::runTask(frame.close());
  test::runTask(frame.startDragging());
  test::runTask(frame.showSystemMenu());
  drain();
  std::vector<QString> commands;
  for (const QString& method : host->methods()) {
    // These two are not among the commands called above, so they are left out and the rest must
    // match the order of the calls.
    if (method != "initialize" && method != "setRegions") {
      commands.push_back(method);
    }
  }
  EXPECT_EQ(commands,
            (std::vector<QString>{"minimize", "toggleMaximize", "close", "startDragging", "showSystemMenu"}));
}

TEST_F(WindowFrameControllerTest, WithNoRegionTheEmptyPayloadIsSentOnce) {
  const auto host = serveFrame();
  WindowFrameController frame(app_.get());
  test::runTask(frame.initialize());
  drain();
  frame.useHeader(WindowHeader::page);
  frame.useHeader(WindowHeader::browser);
  drain();
  // The first drain sends the empty payload. Switching to the page header and back yields the same
  // payload, so the second drain sends nothing. With no region to take a scale from, it is 1.0.
  ASSERT_EQ(host->count("setRegions"), 1);
  EXPECT_EQ(payloadText(host->calls.back()), R"({"scale":1.0,"drag":[]})");
}

TEST_F(WindowFrameControllerTest, OnlyTheCurrentHeadersAreasAreSentInOrder) {
  const auto host = serveFrame();
  WindowFrameController frame(app_.get());
  test::runTask(frame.initialize());
  // Only the addresses are used: each one is the key of a separate region.
  int keys[8];
  const auto at = [](double left) { return [left] { return FrameRect{left, 0, 46, 40}; }; };
  frame.registerRegion(&keys[0], WindowHeader::browser, "drag", at(0), 1.25);
  frame.registerRegion(&keys[1], WindowHeader::browser, "minimize", at(100), 1.25);
  frame.registerRegion(&keys[2], WindowHeader::browser, "maximize", at(146), 1.25);
  frame.registerRegion(&keys[3], WindowHeader::browser, "close", at(192), 1.25);
  frame.registerRegion(&keys[4], WindowHeader::browser, "drag", at(50), 1.25);
  frame.registerRegion(&keys[5], WindowHeader::page, "drag", at(7), 2.0);
  frame.registerRegion(&keys[6], WindowHeader::page, "close", at(8), 2.0);
  // A second close area of the same header: the last one registered wins.
  frame.registerRegion(&keys[7], WindowHeader::browser, "close", at(300), 1.25);
  drain();
  ASSERT_EQ(host->count("setRegions"), 1);
  // The drag areas form a list in registration order, while each button has a single rectangle.
  // The close area at 300 has replaced the one at 192, and the page areas are held back.
  EXPECT_EQ(
      payloadText(host->calls.back()),
      R"({"scale":1.25,"drag":[[0.0,0.0,46.0,40.0],[50.0,0.0,46.0,40.0]],)"
      R"("minimize":[100.0,0.0,46.0,40.0],"maximize":[146.0,0.0,46.0,40.0],"close":[300.0,0.0,46.0,40.0]})");

  frame.useHeader(WindowHeader::page);
  drain();
  ASSERT_EQ(host->count("setRegions"), 2);
  // The scale now comes from the page's regions, and buttons it has not registered are left out of
  // the payload altogether.
  EXPECT_EQ(payloadText(host->calls.back()),
            R"({"scale":2.0,"drag":[[7.0,0.0,46.0,40.0]],"close":[8.0,0.0,46.0,40.0]})");
}

TEST_F(WindowFrameControllerTest, UnchangedAreasAreNotSentAgainAndAMoveSendsOnce) {
  const auto host = serveFrame();
  WindowFrameController frame(app_.get());
  test::runTask(frame.initialize());
  double closeLeft = 200;
  // closeLeft is captured by reference, so changing it moves the area while the key and the
  // function stay the same.
  const auto close = [&closeLeft] { return FrameRect{closeLeft, 0, 46, 40}; };
  int key = 0;
  frame.registerRegion(&key, WindowHeader::browser, "close", close, 1.0);
  drain();
  ASSERT_EQ(host->count("setRegions"), 1);

  // A redraw lays the area out at the same place.
  frame.registerRegion(&key, WindowHeader::browser, "close", close, 1.0);
  drain();
  EXPECT_EQ(host->count("setRegions"), 1);

  // A resize moves it: several layouts in one turn, one payload.
  closeLeft = 400;
  for (int layout = 0; layout < 3; ++layout) {
    frame.registerRegion(&key, WindowHeader::browser, "close", close, 1.0);
  }
  drain();
  ASSERT_EQ(host->count("setRegions"), 2);
  EXPECT_EQ(payloadText(host->calls.back()), R"({"scale":1.0,"drag":[],"close":[400.0,0.0,46.0,40.0]})");

  frame.removeRegion(&key);
  drain();
  EXPECT_EQ(payloadText(host->calls.back()), R"({"scale":1.0,"drag":[]})");
}

TEST_F(WindowFrameControllerTest, ARejectedPayloadIsNotRepeated) {
  FakeHostChannel host(WindowFrameController::kChannel, host_.get());
  host.answer = [](const engine::MethodCall& call, const engine::MethodResult& result) {
    if (call.method == "setRegions") {
      result.error("invalid_regions", "Window regions must be a map.");
    } else {
      result.success(EncodableMap{});
    }
  };
  WindowFrameController frame(app_.get());
  test::runTask(frame.initialize());
  drain();
  frame.useHeader(WindowHeader::page);
  frame.useHeader(WindowHeader::browser);
  drain();
  // The rejected payload still counts as the last one sent, so ending on the browser header again
  // gives nothing new to send.
  EXPECT_EQ(host.count("setRegions"), 1);
}

class RouteObserverTest : public WindowFrameControllerTest {};

TEST_F(RouteObserverTest, ThePageHeaderFollowsPushedPagesAfterTheTurn) {
  const auto host = serveFrame();
  WindowFrameController frame(app_.get());
  test::runTask(frame.initialize());
  varnel::app::WindowFrameRouteObserver observer(frame);
  // The addresses stand for routes, and the flag beside them says whether the route is a page. The
  // first page pushed is the browser itself, so it does not bring up the page header.
  int browserPage = 0, settings = 0, history = 0, dialog = 0;
  observer.didPush({&browserPage, true});
  drain();
  EXPECT_FALSE(observer.pageVisible().state());

  observer.didPush({&settings, true});
  // The flag and the header change at the end of the turn, with the page on screen.
  EXPECT_FALSE(observer.pageVisible().state());
  EXPECT_EQ(frame.header(), WindowHeader::browser);
  drain();
  EXPECT_TRUE(observer.pageVisible().state());
  EXPECT_EQ(frame.header(), WindowHeader::page);

  // One page takes the place of another above the browser, so the number of pages stays the same
  // and the header must not fall back.
  observer.didReplace(varnel::app::NavigatorRoute{&settings, true}, {&history, true});
  drain();
  EXPECT_EQ(frame.header(), WindowHeader::page);

  observer.didPop({&history, true});
  EXPECT_EQ(frame.header(), WindowHeader::page);
  drain();
  EXPECT_FALSE(observer.pageVisible().state());
  EXPECT_EQ(frame.header(), WindowHeader::browser);

  // A dialog over the browser is not a page.
  observer.didPush({&dialog, false});
  drain();
  EXPECT_FALSE(observer.pageVisible().state());
  EXPECT_EQ(frame.header(), WindowHeader::browser);
}

}  // namespace
