#pragma once

#include "host/frame_regions.h"

namespace host {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// left and top inside, right and bottom outside.
struct ScreenRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The window as the hit test needs it, in screen units. Client pixels are screen units from the client
// origin times pixelRatio, the unit in which the frame scale turns regions into pixels.
struct HitTestGeometry {
  ScreenRect window;
  bool maximized = false;
  int borderX = 0;
  int borderY = 0;
  ScreenPoint clientOrigin;
  double pixelRatio = 1.0;
};

// Which part of the frame a screen point is: 0 outside the window; a resize border (10 to 17) of a
// window that is not maximized, corners first; then close (20), maximize (9), minimize (8), the first
// drag region (2); otherwise client area (1).
int hitTestFrame(ScreenPoint point, const HitTestGeometry& geometry, const FrameRegions& regions,
                 double scale);

}  // namespace host
