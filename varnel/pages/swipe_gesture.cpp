/*
 * Turns a pointer's press, moves and release into a tap, a dismissed row or one that springs back;
 * press() sets the origin without which move() and release() do nothing.
 */
#include "varnel/pages/swipe_gesture.h"

#include <algorithm>
#include <cmath>

namespace varnel::pages {

namespace {

// A drag shorter than this stays a tap; past 40% of the width the row goes.
constexpr int kSlop = 8;
constexpr double kDismissFraction = 0.4;

}  // namespace

void SwipeGesture::press(double x) {
  pressX_ = x;
  swiping_ = false;
  offset_ = 0;
}

bool SwipeGesture::move(double x, Qt::LayoutDirection direction) {
  if (!pressX_) return false;
  const double towardsStart = direction == Qt::LeftToRight ? *pressX_ - x : x - *pressX_;
  // Once begun, the swipe stays begun: going back past the press pins the offset at 0 and still
  // takes the move.
  if (!swiping_ && towardsStart > kSlop) swiping_ = true;
  if (!swiping_) return false;
  const int distance = static_cast<int>(std::max(0.0, towardsStart));
  offset_ = direction == Qt::LeftToRight ? -distance : distance;
  return true;
}

SwipeGesture::Release SwipeGesture::release(int width) {
  if (!pressX_) return Release::none;
  // Both are read before cancel() clears them; at width 300 an offset of -120 springs back and
  // -121 dismisses.
  const bool wasSwiping = swiping_;
  const bool farEnough = std::abs(offset_) > width * kDismissFraction;
  cancel();
  if (!wasSwiping) return Release::tap;
  return farEnough ? Release::dismiss : Release::springBack;
}

void SwipeGesture::cancel() {
  pressX_.reset();
  swiping_ = false;
  offset_ = 0;
}

}  // namespace varnel::pages
