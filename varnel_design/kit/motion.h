#pragma once

#include <QEasingCurve>

#include <algorithm>

namespace varnel::design::motion {

// Every transition of the app runs between 160 and 220 ms: quick enough never to hold the user up,
// long enough to show where a surface came from.
inline constexpr int kShortMs = 160;
inline constexpr int kMediumMs = 180;
inline constexpr int kLongMs = 220;

inline constexpr int clampDuration(int ms) { return std::clamp(ms, kShortMs, kLongMs); }

inline QEasingCurve enterCurve() { return QEasingCurve(QEasingCurve::OutCubic); }
inline QEasingCurve exitCurve() { return QEasingCurve(QEasingCurve::InCubic); }

}  // namespace varnel::design::motion
