#pragma once

#include "foundation/time.h"

#include <QRect>
#include <QSize>

#include <chrono>
#include <optional>

namespace plugins::webview {

// A page that something of the browser's moved in its window takes no click for a moment: a bar that comes
// or goes above or below the page moves what the user was about to click, and a page can time such a bar so
// that its own button comes under the pointer. Only a new place within a window of the same size counts:
// the user's own resizing of the window holds nothing.
class MovedViewHold {
 public:
  static constexpr std::chrono::milliseconds kHoldTime{500};

  // The view is at `place` (in its window) in a window of size `window` at `now`.
  void placed(const QRect& place, const QSize& window, foundation::Time now);
  // Something else put the page under the pointer at `now`: a tab a page opened came to the front.
  void holdFrom(foundation::Time now) { movedAt_ = now; }
  // Whether a press at `now` reaches the page.
  bool reaches(foundation::Time now) const;

 private:
  std::optional<QRect> place_;
  QSize window_;
  std::optional<foundation::Time> movedAt_;
};

}  // namespace plugins::webview
