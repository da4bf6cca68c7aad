#pragma once

#include "foundation/async/timer_source.h"

#include <chrono>
#include <functional>
#include <memory>

namespace foundation::async {

// Runs an action once calls have paused for `delay`: every call replaces the pending action and starts
// the wait again. Destroying the debouncer cancels what is pending.
class Debouncer {
 public:
  explicit Debouncer(std::chrono::milliseconds delay);
  Debouncer(std::chrono::milliseconds delay, TimerSource& timers);

  void call(std::function<void()> action);
  void cancel();
  bool isPending() const { return pending_ != nullptr; }

 private:
  std::chrono::milliseconds delay_;
  TimerSource& timers_;
  std::unique_ptr<TimerHandle> pending_;
};

}  // namespace foundation::async
