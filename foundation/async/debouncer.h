#pragma once

#include "foundation/async/timer_source.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace foundation::async {

// Runs an action once calls have paused for `delay`: every call replaces the pending action and starts
// the wait again. Given a longest wait, the pending action also runs once that long has passed since the
// call that found nothing pending, however the calls go on. Destroying the debouncer cancels what is
// pending.
class Debouncer {
 public:
  explicit Debouncer(std::chrono::milliseconds delay);
  Debouncer(std::chrono::milliseconds delay, TimerSource& timers,
            std::optional<std::chrono::milliseconds> longestWait = std::nullopt);

  void call(std::function<void()> action);
  void cancel();
  bool isPending() const { return pending_ != nullptr; }

 private:
  void fire();

  std::chrono::milliseconds delay_;
  TimerSource& timers_;
  std::optional<std::chrono::milliseconds> longestWait_;
  std::function<void()> action_;
  std::unique_ptr<TimerHandle> pending_;
  std::unique_ptr<TimerHandle> deadline_;
};

}  // namespace foundation::async
