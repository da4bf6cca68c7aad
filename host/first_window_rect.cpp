/*
 * Fits the first window's default size and offset into the available area.
 */
#include "host/first_window_rect.h"

#include "host/host_names.h"

#include <algorithm>

namespace host {

QRect firstWindowRect(const QRect& available) {
  const int width = std::clamp(available.width(), kMinimumWidth, kWindowWidth);
  const int height = std::clamp(available.height(), kMinimumHeight, kWindowHeight);
  // QRect's right() is left + width - 1, hence the + 1; the outer max keeps the left edge inside
  // when the minimum width exceeds the area.
  const int x =
      std::max(available.left(), std::min(available.left() + kWindowX, available.right() + 1 - width));
  const int y =
      std::max(available.top(), std::min(available.top() + kWindowY, available.bottom() + 1 - height));
  return {x, y, width, height};
}

}  // namespace host
