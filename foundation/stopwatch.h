#pragma once

#include "foundation/clock.h"

#include <chrono>
#include <optional>

namespace foundation {

// Counts the time between starts and stops on a clock, keeping what it counted across stops.
class Stopwatch {
 public:
  explicit Stopwatch(const Clock& clock) : clock_(&clock) {}

  void start();
  void stop();
  // Back to zero, stopped.
  void reset();
  std::chrono::microseconds elapsed() const;
  bool isRunning() const { return startedAt_.has_value(); }

 private:
  const Clock* clock_;
  std::chrono::microseconds counted_{0};
  std::optional<Time> startedAt_;
};

}  // namespace foundation
