/*
 * Suspends a coroutine until a timer resumes it, with the timer's handle kept in the coroutine's
 * own frame.
 */
#include "foundation/async/sleep.h"

namespace foundation::async {

QCoro::Task<> sleep(std::chrono::milliseconds delay) { return sleep(delay, currentTimerSource()); }

QCoro::Task<> sleep(std::chrono::milliseconds delay, TimerSource& timers) {
  std::unique_ptr<TimerHandle> handle;
  co_await TimerAwaiter{&timers, delay, &handle};
}

}  // namespace foundation::async
