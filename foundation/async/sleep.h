#pragma once

#include "foundation/async/timer_source.h"

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <memory>

namespace foundation::async {

// Waits for `delay` on `timers`, awaited directly in a frame that may be destroyed while it waits (a
// generator whose reader lets go of it): the timer lives in `handle`, a local of that frame, so the wait
// ends with the frame instead of resuming it later. Only plain members: g++ 12 may destroy an awaiter
// temporary twice.
struct TimerAwaiter {
  TimerSource* timers;
  std::chrono::milliseconds delay;
  std::unique_ptr<TimerHandle>* handle;

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    *handle = timers->schedule(delay, [waiting] { waiting.resume(); });
  }
  void await_resume() const noexcept {}
};

// Waits for `delay` on the given (by default the process's) timer source.
QCoro::Task<> sleep(std::chrono::milliseconds delay);
QCoro::Task<> sleep(std::chrono::milliseconds delay, TimerSource& timers);

}  // namespace foundation::async
