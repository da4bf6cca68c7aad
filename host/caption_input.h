#pragma once

#include <functional>
#include <string_view>

namespace host {

// The caption buttons' pointer rules, apart from how the platform delivers its mouse events: which
// button the pointer is over (the app draws the hover from "captionHover"), which one a left press
// started on, and the action when the release lands on that same button.
class CaptionInput {
 public:
  // sendHover tells the app the hovered button's name and answers false when there is no frame channel
  // to tell it on; the hover then stays as it was. runAction carries out 8, 9 or 20.
  CaptionInput(std::function<bool(std::string_view button)> sendHover,
               std::function<void(int code)> runAction);

  // The pointer moved over a part of the window that is not client area (code from the hit test).
  void nonClientMove(int code);
  // The pointer left the non-client parts.
  void nonClientLeave();
  // A left press or double click on a non-client part; true when it was on a caption button, which then
  // holds the press until release.
  bool leftPress(int code);
  // Pointer moves and the release while a button holds the press; false when no button does.
  bool pressedMove(int code);
  bool leftRelease(int code);
  // The press was taken away (capture lost).
  void pressLost();

  int hoveredButton() const { return hoveredButton_; }
  int pressedButton() const { return pressedButton_; }

 private:
  void updateHover(int code);

  std::function<bool(std::string_view)> sendHover_;
  std::function<void(int)> runAction_;
  int hoveredButton_ = 0;
  int pressedButton_ = 0;
};

}  // namespace host
