#pragma once

#include <string_view>

namespace host {

// What a point of the window is, in the numbering the frame channel, the hit test and caption input share.
inline constexpr int kHitNowhere = 0;
inline constexpr int kHitClient = 1;
inline constexpr int kHitCaption = 2;
inline constexpr int kHitMinimize = 8;
inline constexpr int kHitMaximize = 9;
inline constexpr int kHitLeft = 10;
inline constexpr int kHitRight = 11;
inline constexpr int kHitTop = 12;
inline constexpr int kHitTopLeft = 13;
inline constexpr int kHitTopRight = 14;
inline constexpr int kHitBottom = 15;
inline constexpr int kHitBottomLeft = 16;
inline constexpr int kHitBottomRight = 17;
inline constexpr int kHitClose = 20;
inline constexpr int kHitTransparent = -1;

inline bool isCaptionButton(int code) {
  return code == kHitMinimize || code == kHitMaximize || code == kHitClose;
}
inline bool isResizeBorder(int code) { return code >= kHitLeft && code <= kHitBottomRight; }

// The button's name in "captionHover": "minimize", "maximize", "close", or "" for anything else.
std::string_view captionButtonName(int code);

}  // namespace host
