/*
 * Maps a screen point to the code of the window part under it. The tests go from the outside in:
 * window bounds, resize borders, then the app's regions in client pixels. The first match wins, so
 * their order decides wherever areas overlap.
 */
#include "host/hit_test.h"

#include "host/hit_test_code.h"

#include <cmath>

namespace host {

namespace {

int resizeBorder(ScreenPoint point, const HitTestGeometry& geometry) {
  const ScreenRect& rect = geometry.window;
  const bool left = point.x < rect.left + geometry.borderX;
  const bool right = point.x >= rect.right - geometry.borderX;
  const bool top = point.y < rect.top + geometry.borderY;
  const bool bottom = point.y >= rect.bottom - geometry.borderY;
  // Corners come first because a corner point also lies on two sides. In a window from 0 to 800
  // with borders of 8, x 0 to 7 is left and 792 to 799 is right.
  if (top && left) return kHitTopLeft;
  if (top && right) return kHitTopRight;
  if (bottom && left) return kHitBottomLeft;
  if (bottom && right) return kHitBottomRight;
  if (left) return kHitLeft;
  if (right) return kHitRight;
  if (top) return kHitTop;
  if (bottom) return kHitBottom;
  return kHitNowhere;
}

}  // namespace

std::string_view captionButtonName(int code) {
  switch (code) {
    case kHitMinimize:
      return "minimize";
    case kHitMaximize:
      return "maximize";
    case kHitClose:
      return "close";
    default:
      return "";
  }
}

int hitTestFrame(ScreenPoint point, const HitTestGeometry& geometry, const FrameRegions& regions,
                 double scale) {
  const ScreenRect& rect = geometry.window;
  if (point.x < rect.left || point.x >= rect.right || point.y < rect.top || point.y >= rect.bottom) {
    return kHitNowhere;
  }
  if (!geometry.maximized) {
    if (const int border = resizeBorder(point, geometry); border != kHitNowhere) {
      return border;
    }
  }
  // floor rounds down where a plain cast rounds toward zero: an offset of -1 at ratio 0.5 gives
  // -0.5 and must become pixel -1, outside the client area, not 0.
  const int px = static_cast<int>(std::floor((point.x - geometry.clientOrigin.x) * geometry.pixelRatio));
  const int py = static_cast<int>(std::floor((point.y - geometry.clientOrigin.y) * geometry.pixelRatio));
  if (regions.close.containsScaled(px, py, scale)) return kHitClose;
  if (regions.maximize.containsScaled(px, py, scale)) return kHitMaximize;
  if (regions.minimize.containsScaled(px, py, scale)) return kHitMinimize;
  for (const FrameRect& drag : regions.drag) {
    if (drag.containsScaled(px, py, scale)) {
      return kHitCaption;
    }
  }
  return kHitClient;
}

}  // namespace host
