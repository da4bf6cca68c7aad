#pragma once

#include <Qt>

#include <optional>

namespace varnel::pages {

// The swipe that deletes a list row. It starts once the pointer has moved a few pixels from the press
// towards the row's start edge and follows it only that way; let go past 40% of the row's width, the
// row goes, else it springs back. A press released before the swipe started is a tap.
class SwipeGesture {
 public:
  enum class Release { none, tap, springBack, dismiss };

  void press(double x);
  // Follows the pointer at `x`; answers whether the swipe has started (and takes the move).
  bool move(double x, Qt::LayoutDirection direction);
  Release release(int width);
  void cancel();

  bool pressed() const { return pressX_.has_value(); }
  bool swiping() const { return swiping_; }
  // How far the row is moved: negative towards the left edge, positive towards the right.
  int offset() const { return offset_; }

 private:
  std::optional<double> pressX_;
  bool swiping_ = false;
  int offset_ = 0;
};

}  // namespace varnel::pages
