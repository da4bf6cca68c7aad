#pragma once

#include "engine/encodable_value.h"

namespace host {

// A caption region in logical pixels relative to the top-left corner of the client area. The empty
// rect (all zero) and any rect with a zero width or height contain no point.
struct FrameRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // px, py in client pixels; the region is scaled to them with scale. Right and bottom edges are outside.
  bool containsScaled(int px, int py, double scale) const;

  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// [x, y, width, height] as the app sends it. Anything but a list of exactly four elements, a non-finite
// number or a negative size gives the empty rect; an element that is not a number counts as 0.
FrameRect parseFrameRect(const engine::EncodableValue* value);

}  // namespace host
