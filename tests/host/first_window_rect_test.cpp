#include "host/first_window_rect.h"

#include <gtest/gtest.h>

namespace {

TEST(FirstWindowRectTest, TheWindowLiesInsideTheAvailableArea) {
  struct Case {
    QRect available;
    QRect expected;
  };
  const Case cases[] = {
      // Room to spare: the standard size at the standard offset.
      {{0, 0, 1920, 1040}, {10, 10, 1280, 720}},
      // A screen exactly as wide as the window: moved left so its caption buttons stay on screen.
      {{0, 0, 1280, 800}, {0, 10, 1280, 720}},
      // A panel on the left and at the top: the offset counts from the available area.
      {{64, 32, 1856, 1048}, {74, 42, 1280, 720}},
      // A small screen: the window shrinks to the area.
      {{0, 27, 1024, 741}, {0, 37, 1024, 720}},
      {{0, 0, 800, 600}, {0, 0, 800, 600}},
      // Smaller than the window's least size: that size, from the area's corner.
      {{0, 0, 300, 200}, {0, 0, 360, 240}},
      // A second screen to the left of the first.
      {{-1366, 0, 1366, 768}, {-1356, 10, 1280, 720}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::firstWindowRect(c.available), c.expected)
        << c.available.x() << "," << c.available.y() << " " << c.available.width() << "x"
        << c.available.height();
  }
}

}  // namespace
