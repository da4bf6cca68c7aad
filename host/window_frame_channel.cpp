/*
 * Answers the app's calls about the custom window frame and sends it window state and caption
 * hover. Calls arrive in handleCall, which passes commands on to the FrameWindow; initialize must
 * succeed before notifyStateIfChanged sends anything. The last reported state is shared between
 * those two, so the app hears only of changes from what it was last told. The window is held by
 * reference and must outlive this object.
 */
#include "host/window_frame_channel.h"

#include "host/hit_test_code.h"

namespace host {

WindowFrameChannel::WindowFrameChannel(engine::Messenger* messenger, FrameWindow& window)
    : channel_(QStringLiteral("varnel/window_frame"), messenger), window_(window) {
  channel_.setMethodCallHandler(
      [this](const engine::MethodCall& call, engine::MethodResult result) { handleCall(call, result); });
}

// The handler captures this, so it is taken off the channel before the members go.
WindowFrameChannel::~WindowFrameChannel() { channel_.setMethodCallHandler({}); }

void WindowFrameChannel::handleCall(const engine::MethodCall& call, const engine::MethodResult& result) {
  const QString& method = call.method;
  if (method == u"initialize") {
    initialize(result);
  } else if (method == u"setRegions") {
    setRegions(call.arguments, result);
  } else if (method == u"minimize" || method == u"toggleMaximize" || method == u"close") {
    // The reply goes out before the window acts, so it does not wait on a command that may close
    // the window.
    result.success();
    window_.runCaptionAction(method == u"minimize" ? kHitMinimize
                             : method == u"close"  ? kHitClose
                                                   : kHitMaximize);
  } else if (method == u"startDragging") {
    result.success();
    window_.startDragging();
  } else if (method == u"showSystemMenu") {
    result.success();
    window_.showSystemMenuAtCursor();
  } else {
    result.notImplemented();
  }
}

void WindowFrameChannel::initialize(const engine::MethodResult& result) {
  // Checked before anything changes: on this error the system frame stays and frameActive_ keeps
  // its value.
  if (!window_.hitTestHookInstalled()) {
    result.error(QStringLiteral("native_frame_unavailable"),
                 QStringLiteral("The native window frame could not be initialized."));
    return;
  }
  // A repeated initialize neither removes the system frame again nor overwrites a scale set since
  // through setFrameScale; it only reports the state anew.
  if (!frameActive_) {
    frameActive_ = true;
    frameScale_ = window_.pixelRatio();
    window_.removeSystemFrame();
  }
  // The reply below tells the app this state, so it becomes the baseline for notifyStateIfChanged.
  lastMaximized_ = window_.isMaximized();
  lastFocused_ = window_.isFocused();
  result.success(frameStateMap());
}

void WindowFrameChannel::setRegions(const engine::EncodableValue& argument,
                                    const engine::MethodResult& result) {
  if (!applyRegions(argument, regions_, frameScale_)) {
    result.error(QStringLiteral("invalid_regions"), QStringLiteral("Window regions must be a map."));
    return;
  }
  result.success();
}

void WindowFrameChannel::notifyStateIfChanged() {
  if (!frameActive_) {
    return;
  }
  const bool maximized = window_.isMaximized();
  const bool focused = window_.isFocused();
  // One message carries both values, so a change in either sends the pair.
  if (maximized == lastMaximized_ && focused == lastFocused_) {
    return;
  }
  lastMaximized_ = maximized;
  lastFocused_ = focused;
  channel_.invokeMethod(QStringLiteral("stateChanged"), frameStateMap(), {});
}

void WindowFrameChannel::sendCaptionHover(std::string_view button) {
  // The size is passed along because a string_view need not end in a null character.
  const engine::EncodableMap hover{
      {"button", QString::fromUtf8(button.data(), static_cast<qsizetype>(button.size()))}};
  channel_.invokeMethod(QStringLiteral("captionHover"), hover, {});
}

engine::EncodableMap WindowFrameChannel::frameStateMap() const {
  return {{"maximized", window_.isMaximized()}, {"focused", window_.isFocused()}};
}

}  // namespace host
