/*
 * Reads caption rectangles from the app's message and tests client pixels against them.
 */
#include "host/frame_rect.h"

#include <array>
#include <cmath>

namespace host {

bool FrameRect::containsScaled(int px, int py, double scale) const {
  if (!(width > 0) || !(height > 0)) {
    return false;
  }
  // At scale 1.5, x 10 and width 20 cover 15 <= px < 45, so a region starting at x 30 takes over
  // at pixel 45 without overlap.
  const double pointX = px;
  const double pointY = py;
  return x * scale <= pointX && pointX < (x + width) * scale && y * scale <= pointY &&
         pointY < (y + height) * scale;
}

FrameRect parseFrameRect(const engine::EncodableValue* value) {
  const engine::EncodableList* list = value == nullptr ? nullptr : value->asList();
  if (list == nullptr || list->size() != 4) {
    return {};
  }
  std::array<double, 4> numbers{};
  for (std::size_t index = 0; index < numbers.size(); ++index) {
    numbers[index] = (*list)[index].toNumber().value_or(0.0);
    // NaN has to be caught here, since it would pass the size check below: NaN < 0 is false.
    if (!std::isfinite(numbers[index])) {
      return {};
    }
  }
  if (numbers[2] < 0 || numbers[3] < 0) {
    return {};
  }
  return {numbers[0], numbers[1], numbers[2], numbers[3]};
}

}  // namespace host
