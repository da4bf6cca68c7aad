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

QTimeZone SystemClock::timeZone() const { return QTimeZone::systemTimeZone(); }

FakeClock::FakeClock(Time start, QTimeZone zone) : now_(start.toLocal()), zone_(std::move(zone)) {}

Clock& currentClock() {
  static SystemClock systemClock;
  return overriddenClock ? *overriddenClock : systemClock;
}

ClockOverride::ClockOverride(Clock& clock) : previous_(overriddenClock) { overriddenClock = &clock; }

ClockOverride::~ClockOverride() { overriddenClock = previous_; }

}  // namespace foundation
