#include "foundation/clock.h"

#include <chrono>

namespace foundation {

namespace {

Clock* overriddenClock = nullptr;

}  // namespace

Time SystemClock::now() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return Time::fromMicrosecondsSinceEpoch(
      std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

// Looking the system zone up reads the zone files each time; a list of a thousand stored times asks for
// it once per time. The zone is kept for a few seconds so that a change of the system zone still shows.
QTimeZone SystemClock::timeZone() const {
  constexpr auto kZoneLifetime = std::chrono::seconds(5);
  const auto now = std::chrono::steady_clock::now();
  if (!zoneCheckedAt_ || now - *zoneCheckedAt_ > kZoneLifetime) {
    zone_ = QTimeZone::systemTimeZone();
    zoneCheckedAt_ = now;
  }
  return zone_;
}

FakeClock::FakeClock(Time start, QTimeZone zone) : now_(start.toLocal()), zone_(std::move(zone)) {}

Clock& currentClock() {
  static SystemClock systemClock;
  return overriddenClock ? *overriddenClock : systemClock;
}

ClockOverride::ClockOverride(Clock& clock) : previous_(overriddenClock) { overriddenClock = &clock; }

ClockOverride::~ClockOverride() { overriddenClock = previous_; }

}  // namespace foundation
