#pragma once

#include "engine/messenger.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "host/frame_regions.h"
#include "host/frame_window.h"

#include <string_view>

namespace host {

// The host's side of "varnel/window_frame": the app switches the custom frame on, reports its caption
// regions and asks for window commands; the host reports the window's maximized and focused state and
// the hovered caption button. Every call gets exactly one reply; unknown methods are not implemented.
class WindowFrameChannel {
 public:
  WindowFrameChannel(engine::Messenger* messenger, FrameWindow& window);
  ~WindowFrameChannel();
  WindowFrameChannel(const WindowFrameChannel&) = delete;
  WindowFrameChannel& operator=(const WindowFrameChannel&) = delete;

  bool frameActive() const { return frameActive_; }
  const FrameRegions& regions() const { return regions_; }
  double frameScale() const { return frameScale_; }
  void setFrameScale(double scale) { frameScale_ = scale; }

  // Sends "stateChanged" when the frame is active and the pair differs from the one last reported.
  void notifyStateIfChanged();
  void sendCaptionHover(std::string_view button);
  engine::EncodableMap frameStateMap() const;

 private:
  void handleCall(const engine::MethodCall& call, const engine::MethodResult& result);
  void initialize(const engine::MethodResult& result);
  void setRegions(const engine::EncodableValue& argument, const engine::MethodResult& result);

  engine::MethodChannel channel_;
  FrameWindow& window_;
  bool frameActive_ = false;
  bool lastMaximized_ = false;
  bool lastFocused_ = false;
  double frameScale_ = 1.0;
  FrameRegions regions_;
};

}  // namespace host
