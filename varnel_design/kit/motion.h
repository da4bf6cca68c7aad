#pragma once

#include <QEasingCurve>

#include <algorithm>
#include <chrono>

namespace varnel::design::motion {

// Every transition of the app runs between 160 and 220 ms: quick enough never to hold the user up,
// long enough to show where a surface came from.
inline constexpr int kShortMs = 160;
inline constexpr int kMediumMs = 180;
inline constexpr int kLongMs = 220;

inline constexpr int clampDuration(int ms) { return std::clamp(ms, kShortMs, kLongMs); }

inline QEasingCurve enterCurve() { return QEasingCurve(QEasingCurve::OutCubic); }
inline QEasingCurve exitCurve() { return QEasingCurve(QEasingCurve::InCubic); }

// Looping indicators (spinners, pulsing dots) repaint on one coarse cadence, not on every animation
// tick: in a window that holds a web view each repaint composes the whole window, which on software
// rendering takes most of a frame, so indicators at 60 frames a second would keep the UI thread busy
// and hold up all its other work. Every indicator sees the frame number change at the same tick, so
// their repaints share one composition.
inline constexpr std::chrono::milliseconds kIndicatorFrame{50};
inline long long indicatorFrame() {
  return std::chrono::steady_clock::now().time_since_epoch() / kIndicatorFrame;
}

}  // namespace varnel::design::motion
