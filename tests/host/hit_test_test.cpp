/*
 * Checks how host::hitTestFrame turns a screen point into a frame hit code, and how
 * captionButtonName names the button codes. A shared window geometry and a caption layout feed a
 * table of single points; separate tests then cover overlapping regions, scaling and a window
 * without regions. Points and the window are in screen pixels, while regions start at the client
 * origin and are scaled before they are compared. Together the expectations fix the precedence:
 * outside, resize borders unless maximized, close, maximize, minimize, drag regions, client.
 */
#include "host/hit_test.h"
#include "host/hit_test_code.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::FrameRect;
using host::HitTestGeometry;

// A restored window at (100, 50), 800 x 600, client area from its top-left corner, 8-pixel borders.
HitTestGeometry restoredWindow(double pixelRatio = 1.0) {
  HitTestGeometry geometry;
  // Left, top, right and bottom, unlike the regions below, which give x, y, width and height.
  // Right and bottom are exclusive, so the last pixel inside is (899, 649).
  geometry.window = {100, 50, 900, 650};
  geometry.borderX = 8;
  geometry.borderY = 8;
  // With the client origin on the window's corner, a client point is the screen point minus (100,
  // 50), and the borders lie over the client area.
  geometry.clientOrigin = {100, 50};
  geometry.pixelRatio = pixelRatio;
  return geometry;
}

// The buttons adjoin up to the right edge (662 + 46 = 708, 708 + 46 = 754, 754 + 46 = 800) and lie
// on top of the drag strip, so each button case also depends on buttons winning over dragging.
host::FrameRegions caption() {
  host::FrameRegions regions;
  regions.drag = {{0, 0, 800, 32}};
  regions.minimize = {662, 0, 46, 32};
  regions.maximize = {708, 0, 46, 32};
  regions.close = {754, 0, 46, 32};
  return regions;
}

struct HitCase {
  // Shown when a case fails. It holds spaces and colons, which GoogleTest does not allow in test
  // names, so the suite numbers its cases instead.
  std::string name;
  host::ScreenPoint point;
  bool maximized;
  int expected;
};

class HitTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitTest, FindsThePartOfTheFrame) {
  HitTestGeometry geometry = restoredWindow();
  // Only the flag changes, not the rectangle, so the same point can be a border when restored and
  // caption or client when maximized.
  geometry.maximized = GetParam().maximized;
  EXPECT_EQ(host::hitTestFrame(GetParam().point, geometry, caption(), 1.0), GetParam().expected)
      << GetParam().name;
}

// Border cases sit on the innermost border pixel: 8 pixels from 100 end at 107, and the right
// border begins at 900 - 8 = 892. The caption's 32 rows cover y 50 to 81, which makes 82 the first
// client row.
INSTANTIATE_TEST_SUITE_P(
    Table, HitTest,
    testing::Values(HitCase{"outside left", {99, 300}, false, host::kHitNowhere},
                    HitCase{"right edge is outside", {900, 300}, false, host::kHitNowhere},
                    HitCase{"bottom edge is outside", {500, 650}, false, host::kHitNowhere},
                    HitCase{"top-left corner", {100, 50}, false, host::kHitTopLeft},
                    HitCase{"top-right corner", {899, 50}, false, host::kHitTopRight},
                    HitCase{"bottom-left corner", {100, 649}, false, host::kHitBottomLeft},
                    HitCase{"bottom-right corner", {899, 649}, false, host::kHitBottomRight},
                    HitCase{"left border", {107, 300}, false, host::kHitLeft},
                    HitCase{"right border", {892, 300}, false, host::kHitRight},
                    HitCase{"top border over the caption", {500, 57}, false, host::kHitTop},
                    HitCase{"bottom border", {500, 642}, false, host::kHitBottom},
                    HitCase{"caption", {500, 70}, false, host::kHitCaption},
                    HitCase{"minimize", {770, 70}, false, host::kHitMinimize},
                    HitCase{"maximize", {820, 70}, false, host::kHitMaximize},
                    HitCase{"close", {870, 70}, false, host::kHitClose},
                    HitCase{"client", {500, 300}, false, host::kHitClient},
                    HitCase{"just below the caption", {500, 82}, false, host::kHitClient},
                    HitCase{"maximized: top edge is caption", {500, 50}, true, host::kHitCaption},
                    HitCase{"maximized: corner is caption", {100, 50}, true, host::kHitCaption},
                    HitCase{"maximized: close in the corner", {899, 50}, true, host::kHitClose},
                    HitCase{"maximized: left edge is client", {100, 300}, true, host::kHitClient}),
    [](const testing::TestParamInfo<HitCase>& info) { return "case" + std::to_string(info.index); });

TEST(HitTest, ButtonsComeBeforeDragRegionsAndCloseFirst) {
  host::FrameRegions regions;
  regions.drag = {{0, 0, 800, 600}};
  regions.minimize = {300, 300, 100, 100};
  regions.maximize = {300, 300, 100, 100};
  regions.close = {350, 350, 100, 100};
  const HitTestGeometry geometry = restoredWindow();
  // Client point (360, 310) lies in minimize and maximize but above close, which starts at y 350.
  EXPECT_EQ(host::hitTestFrame({460, 360}, geometry, regions, 1.0), host::kHitMaximize);
  // Client point (360, 360) lies in all three buttons.
  EXPECT_EQ(host::hitTestFrame({460, 410}, geometry, regions, 1.0), host::kHitClose);
  EXPECT_EQ(host::hitTestFrame({600, 200}, geometry, regions, 1.0), host::kHitCaption);
}

TEST(HitTest, ScalesRegionsToClientPixels) {
  host::FrameRegions regions;
  regions.close = {0, 0, 46, 32};
  // At 1.5 physical pixels per logical one the close button covers client pixels 0..68 x 0..47.
  const HitTestGeometry geometry = restoredWindow();
  EXPECT_EQ(host::hitTestFrame({100 + 68, 50 + 47}, geometry, regions, 1.5), host::kHitClose);
  // 46 * 1.5 = 69 is the first column past the button; row 20 stays clear of the 8-pixel top
  // border.
  EXPECT_EQ(host::hitTestFrame({100 + 69, 50 + 20}, geometry, regions, 1.5), host::kHitClient);
  // A window whose logical units are 2 physical pixels, with the app reporting scale 2: the two cancel.
  const HitTestGeometry doubled = restoredWindow(2.0);
  // 46 * 2 / 2 = 46, so column 45 is the last one on the button.
  EXPECT_EQ(host::hitTestFrame({100 + 45, 50 + 20}, doubled, regions, 2.0), host::kHitClose);
  EXPECT_EQ(host::hitTestFrame({100 + 46, 50 + 20}, doubled, regions, 2.0), host::kHitClient);
}

TEST(HitTest, EmptyRegionsLeaveEverythingInsideTheBordersToTheClient) {
  const HitTestGeometry geometry = restoredWindow();
  EXPECT_EQ(host::hitTestFrame({500, 60}, geometry, host::FrameRegions{}, 1.0), host::kHitClient);
  // Client point (9, 9) is just past both 8-pixel borders, so the corner must not reach further in
  // than they do.
  EXPECT_EQ(host::hitTestFrame({109, 59}, geometry, host::FrameRegions{}, 1.0), host::kHitClient);
}

TEST(CaptionButtonName, NamesTheThreeButtons) {
  EXPECT_EQ(host::captionButtonName(host::kHitMinimize), "minimize");
  EXPECT_EQ(host::captionButtonName(host::kHitMaximize), "maximize");
  EXPECT_EQ(host::captionButtonName(host::kHitClose), "close");
  EXPECT_EQ(host::captionButtonName(host::kHitCaption), "");
  EXPECT_EQ(host::captionButtonName(host::kHitNowhere), "");
}

}  // namespace
