#pragma once

#include <QString>

#include <array>

namespace varnel::devtools {

// Where the dock sits beside the page content.
enum class DevToolsPosition { bottom, right, left };

inline constexpr std::array<DevToolsPosition, 3> kDevToolsPositions = {
    DevToolsPosition::bottom, DevToolsPosition::right, DevToolsPosition::left};

// "bottom", "right", "left": the value's name, as element keys carry it.
QString positionName(DevToolsPosition position);
// "Bottom", "Right", "Left": as the dock menu shows it.
QString positionLabel(DevToolsPosition position);
// "DevToolsPosition.bottom".
QString positionText(DevToolsPosition position);

}  // namespace varnel::devtools
