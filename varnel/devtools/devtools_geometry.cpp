/*
 * Fits the dock's position and size to the space given, keeping minimum no greater than maximum
 * because std::clamp requires it.
 */
#include "varnel/devtools/devtools_geometry.h"

#include <algorithm>

namespace varnel::devtools {

DevToolsGeometry DevToolsGeometry::compute(double width, double height, DevToolsPosition chosen,
                                           std::optional<double> bottomHeight,
                                           std::optional<double> sideWidth) {
  DevToolsGeometry g;
  g.canChangePosition = width >= kSideFromWidth;
  g.position = g.canChangePosition ? chosen : DevToolsPosition::bottom;
  if (g.atBottom()) {
    // At height 800 the page keeps 64, so the maximum is 736 and the default 496. At height 200 it
    // keeps 40, and minimum, maximum and size all become 160.
    g.maximum = std::max(0.0, height - std::min(0.2 * height, kPageKeeps));
    g.minimum = std::min(kBottomMinimum, g.maximum);
    g.size = std::clamp(bottomHeight.value_or(kBottomShare * height), g.minimum, g.maximum);
  } else {
    g.maximum = std::max(0.0, kSideShare * width);
    g.minimum = std::min(kSideMinimum, g.maximum);
    g.size = std::clamp(sideWidth.value_or(kSideDefault), g.minimum, g.maximum);
  }
  return g;
}

double DevToolsGeometry::resized(double delta) const { return std::clamp(size + delta, minimum, maximum); }

}  // namespace varnel::devtools
