/*
 * Times presses from the view's last move within a window of unchanged size.
 */
#include "plugins/webview/moved_view_hold.h"

namespace plugins::webview {

void MovedViewHold::placed(const QRect& place, const QSize& window, foundation::Time now) {
  // The first call has no earlier place to compare with, so it starts no hold.
  if (place_ && window == window_ && place != *place_) movedAt_ = now;
  place_ = place;
  window_ = window;
}

bool MovedViewHold::reaches(foundation::Time now) const { return !movedAt_ || now - *movedAt_ >= kHoldTime; }

}  // namespace plugins::webview
