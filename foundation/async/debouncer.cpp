/*
 * Each call replaces the stored action and restarts the delay timer, and whichever timer fires
 * first runs the latest action.
 */
#include "foundation/async/debouncer.h"

#include <utility>

namespace foundation::async {

Debouncer::Debouncer(std::chrono::milliseconds delay) : Debouncer(delay, currentTimerSource()) {}

Debouncer::Debouncer(std::chrono::milliseconds delay, TimerSource& timers,
                     std::optional<std::chrono::milliseconds> longestWait)
    : delay_(delay), timers_(timers), longestWait_(longestWait) {}

void Debouncer::call(std::function<void()> action) {
  action_ = std::move(action);
  // Tested before pending_ is set, so only the first call of a burst starts the deadline. With a
  // delay of 100 ms and a longest wait of 250, calls at 0, 80, 160 and 240 run the last action at
  // 250, not 340.
  if (longestWait_ && !pending_) deadline_ = timers_.schedule(*longestWait_, [this] { fire(); });
  pending_ = timers_.schedule(delay_, [this] { fire(); });
}

void Debouncer::cancel() {
  pending_.reset();
  deadline_.reset();
  action_ = nullptr;
}

void Debouncer::fire() {
  // Taken first: the action may call again.
  const auto fired = std::exchange(pending_, nullptr);
  const auto deadline = std::exchange(deadline_, nullptr);
  const std::function<void()> action = std::exchange(action_, nullptr);
  action();
}

}  // namespace foundation::async
