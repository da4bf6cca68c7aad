/*
 * Tracks the hovered and the pressed caption button, with kHitNowhere for none. Plain moves change
 * only the hover; a press on a button claims the moves and the release after it, until leftRelease
 * or pressLost ends it.
 */
#include "host/caption_input.h"

#include "host/hit_test_code.h"

#include <utility>

namespace host {

CaptionInput::CaptionInput(std::function<bool(std::string_view)> sendHover,
                           std::function<void(int)> runAction)
    : sendHover_(std::move(sendHover)), runAction_(std::move(runAction)) {}

void CaptionInput::nonClientMove(int code) { updateHover(code); }

void CaptionInput::nonClientLeave() { updateHover(kHitNowhere); }

bool CaptionInput::leftPress(int code) {
  if (!isCaptionButton(code)) {
    return false;
  }
  pressedButton_ = code;
  updateHover(code);
  return true;
}

bool CaptionInput::pressedMove(int code) {
  if (!isCaptionButton(pressedButton_)) {
    return false;
  }
  updateHover(code);
  return true;
}

bool CaptionInput::leftRelease(int code) {
  if (!isCaptionButton(pressedButton_)) {
    return false;
  }
  // Press and hover are cleared before the action runs, so anything it sets off finds no button
  // held.
  const int pressed = std::exchange(pressedButton_, kHitNowhere);
  updateHover(kHitNowhere);
  if (code == pressed) {
    runAction_(pressed);
  }
  return true;
}

void CaptionInput::pressLost() {
  pressedButton_ = kHitNowhere;
  updateHover(kHitNowhere);
}

void CaptionInput::updateHover(int code) {
  const int button = isCaptionButton(code) ? code : kHitNowhere;
  if (button == hoveredButton_) {
    return;
  }
  // A failed send leaves the old value, so the next event tries again.
  if (sendHover_(captionButtonName(button))) {
    hoveredButton_ = button;
  }
}

}  // namespace host
