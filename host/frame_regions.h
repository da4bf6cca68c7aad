#pragma once

#include "engine/encodable_value.h"
#include "host/frame_rect.h"

#include <vector>

namespace host {

// Where the app's caption is: the areas that drag the window and the three caption buttons.
struct FrameRegions {
  std::vector<FrameRect> drag;
  FrameRect minimize;
  FrameRect maximize;
  FrameRect close;
};

inline constexpr double kMinFrameScale = 0.25;
inline constexpr double kMaxFrameScale = 8.0;

// Applies the argument of "setRegions": every region is replaced (a missing key empties it), and the
// scale changes only to a finite number from 0.25 to 8.0. Returns false, changing nothing, when the
// argument is not a map.
bool applyRegions(const engine::EncodableValue& argument, FrameRegions& regions, double& scale);

}  // namespace host
