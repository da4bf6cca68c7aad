#include "foundation/async/sleep.h"

#include <coroutine>

namespace foundation::async {

namespace {

// Only plain members: g++ 12 may destroy an awaiter temporary twice. The timer handle lives in the
// sleeping frame.
struct SleepAwaiter {
  TimerSource* timers;
  std::chrono::milliseconds delay;
  std::unique_ptr<TimerHandle>* handle;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    *handle = timers->schedule(delay, [waiting] { waiting.resume(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<> sleep(std::chrono::milliseconds delay) { return sleep(delay, currentTimerSource()); }

QCoro::Task<> sleep(std::chrono::milliseconds delay, TimerSource& timers) {
  std::unique_ptr<TimerHandle> handle;
  co_await SleepAwaiter{&timers, delay, &handle};
}

}  // namespace foundation::async
