#pragma once

#include "varnel/devtools/devtools_position.h"

#include <optional>

namespace varnel::devtools {

// Where the dock goes and how large it is, computed afresh from the space the workspace has.
struct DevToolsGeometry {
  static constexpr double kSideFromWidth = 1000;
  static constexpr double kPageKeeps = 64;
  static constexpr double kBottomShare = 0.62;
  static constexpr double kSideShare = 0.6;
  static constexpr double kBottomMinimum = 260;
  static constexpr double kSideMinimum = 380;
  static constexpr double kSideDefault = 480;

  DevToolsPosition position = DevToolsPosition::bottom;
  bool canChangePosition = false;
  // The dock's height at the bottom, its width at a side.
  double size = 0;
  double minimum = 0;
  double maximum = 0;

  // The chosen position holds only from 1000 px wide; narrower, the dock goes to the bottom without
  // forgetting the choice. A dragged size is kept within the bounds of the current space.
  static DevToolsGeometry compute(double width, double height, DevToolsPosition chosen,
                                  std::optional<double> bottomHeight, std::optional<double> sideWidth);

  bool atBottom() const { return position == DevToolsPosition::bottom; }
  // The size after a drag of `delta` px (positive: larger), within the bounds.
  double resized(double delta) const;
};

}  // namespace varnel::devtools
