#include "foundation/async/debouncer.h"

#include <utility>

namespace foundation::async {

Debouncer::Debouncer(std::chrono::milliseconds delay) : Debouncer(delay, currentTimerSource()) {}

Debouncer::Debouncer(std::chrono::milliseconds delay, TimerSource& timers) : delay_(delay), timers_(timers) {}

void Debouncer::call(std::function<void()> action) {
  pending_ = timers_.schedule(delay_, [this, action = std::move(action)] {
    // The handle goes first: the action may call again.
    const auto fired = std::move(pending_);
    action();
  });
}

void Debouncer::cancel() { pending_.reset(); }

}  // namespace foundation::async
