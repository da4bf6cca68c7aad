/*
 * Decides from times alone whether a key or a press counts, and words the lines shown when it does
 * not. Nothing is kept between calls: the caller remembers the earlier presses and passes them in,
 * and the start that runStart() gives is what refusesPress() expects in its Press.
 */
#include "varnel/browser/widgets/surface_guard_rules.h"

#include <algorithm>

namespace varnel::browser {

using foundation::Time;

Time SurfaceGuardRules::keysOpenAt(Time since, const std::optional<Time>& lastKey) {
  const Time readAt = since + kReadTime;
  return lastKey ? std::max(readAt, *lastKey + kQuietTime) : readAt;
}

bool SurfaceGuardRules::takesKey(const std::optional<Time>& since, Time at, const std::optional<Time>& before,
                                 bool beforeTaken) {
  // With the surface shown at 0 and an untaken key at 300, a key at 1200 is refused and one at
  // 1300 is taken.
  if (!since || at < *since + kReadTime) return false;
  return !before || beforeTaken || at >= *before + kQuietTime;
}

bool SurfaceGuardRules::movesOnto(const std::optional<Time>& since, Time movedAt, bool wasOver, bool isOver) {
  return since && movedAt >= *since + kReadTime && !wasOver && isOver;
}

std::optional<SurfaceGuardRules::Refusal> SurfaceGuardRules::refusesPress(const Press& press) {
  // Judged by the start of the run, not by the press, so continued clicking never outlasts the
  // wait.
  if (!press.since || press.runStart < *press.since + kReadTime) return Refusal::wait;
  if (press.movedOntoAt) return std::nullopt;
  if (!press.toldAt) return Refusal::moveOnto;
  // Told at 2000, a press at 2600 passes if its run began after 2000; one at 2400 must still wait.
  if (press.at >= *press.toldAt + kReadTime && press.runStart > *press.toldAt) return std::nullopt;
  return Refusal::wait;
}

Time SurfaceGuardRules::runStart(const std::optional<Time>& previousPress, Time previousRunStart,
                                 Time pressedAt, std::chrono::milliseconds doubleClickTime) {
  // Each press is measured from the one before: with a limit of 500, presses at 0, 400 and 800 all
  // belong to the run begun at 0.
  return previousPress && pressedAt - *previousPress <= doubleClickTime ? previousRunStart : pressedAt;
}

QString SurfaceGuardRules::told(Refusal refusal) {
  return refusal == Refusal::moveOnto ? QStringLiteral("Move the pointer onto a button to choose")
                                      : QStringLiteral("Wait a moment, then choose");
}

QString SurfaceGuardRules::notSent(int keys) {
  if (keys == 1)
    return QStringLiteral(
        "1 key you pressed as a question appeared was not sent anywhere. Press it again where you meant it.");
  return QStringLiteral(
             "%1 keys you pressed as a question appeared were not sent anywhere. Type them again where you "
             "meant them.")
      .arg(keys);
}

}  // namespace varnel::browser
