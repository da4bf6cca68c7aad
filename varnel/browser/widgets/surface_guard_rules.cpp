#include "varnel/browser/widgets/surface_guard_rules.h"

#include <algorithm>

namespace varnel::browser {

using foundation::Time;

Time SurfaceGuardRules::keysOpenAt(Time since, const std::optional<Time>& lastKey) {
  const Time readAt = since + kReadTime;
  return lastKey ? std::max(readAt, *lastKey + kQuietTime) : readAt;
}

bool SurfaceGuardRules::movesOnto(const std::optional<Time>& since, Time movedAt, bool wasOver, bool isOver) {
  return since && movedAt >= *since + kReadTime && !wasOver && isOver;
}

bool SurfaceGuardRules::takesPress(const std::optional<Time>& since, const std::optional<Time>& movedOntoAt,
                                   Time runStart) {
  return since && movedOntoAt && runStart >= *since + kReadTime;
}

Time SurfaceGuardRules::runStart(const std::optional<Time>& previousPress, Time previousRunStart,
                                 Time pressedAt, std::chrono::milliseconds doubleClickTime) {
  return previousPress && pressedAt - *previousPress <= doubleClickTime ? previousRunStart : pressedAt;
}

bool SurfaceGuardRules::enterPressesFocused(Choice focused) { return focused != Choice::lasting; }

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
