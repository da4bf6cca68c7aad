#pragma once

#include "foundation/time.h"

#include <QTimeZone>

#include <chrono>
#include <optional>

namespace foundation {

// The source of "now" and of the local time zone. Code asks currentClock() (or a clock it was given)
// instead of the system, so tests can fix both the instant and the zone, including DST rules.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Time now() const = 0;
  virtual QTimeZone timeZone() const = 0;
};

class SystemClock final : public Clock {
 public:
  Time now() const override;
  QTimeZone timeZone() const override;

 private:
  mutable QTimeZone zone_;
  mutable std::optional<std::chrono::steady_clock::time_point> zoneCheckedAt_;
};

// A clock that stands still until a test moves it.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(Time start = Time::fromMicrosecondsSinceEpoch(0),
                     QTimeZone zone = QTimeZone(QByteArrayLiteral("UTC")));

  Time now() const override { return now_; }
  QTimeZone timeZone() const override { return zone_; }

  void setNow(Time now) { now_ = now.toLocal(); }
  void advance(std::chrono::microseconds by) { now_ = now_ + by; }
  void setTimeZone(QTimeZone zone) { zone_ = std::move(zone); }

 private:
  Time now_;
  QTimeZone zone_;
};

// The clock of the whole process: the system clock unless a ClockOverride is in place.
Clock& currentClock();

// Replaces the process clock for its own lifetime (tests), restoring the previous one afterwards.
class ClockOverride {
 public:
  explicit ClockOverride(Clock& clock);
  ~ClockOverride();
  ClockOverride(const ClockOverride&) = delete;
  ClockOverride& operator=(const ClockOverride&) = delete;

 private:
  Clock* previous_;
};

}  // namespace foundation
