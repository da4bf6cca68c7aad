#pragma once

#include "foundation/async/shared_task.h"
#include "foundation/async/timer_source.h"
#include "foundation/errors.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <coroutine>
#include <memory>
#include <utility>

namespace foundation::async {

namespace detail {

// Whichever comes first of the task's end and the time limit wakes the one waiting caller.
struct Race {
  bool timedOut = false;
  std::coroutine_handle<> waiter;
  std::unique_ptr<TimerHandle> timer;

  void wake() {
    if (const auto waiting = std::exchange(waiter, nullptr)) {
      waiting.resume();
    }
  }
};

// A plain pointer, as in every awaiter here: g++ 12 may destroy an awaiter temporary twice.
struct RaceAwaiter {
  Race* race;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) { race->waiter = handle; }
  void await_resume() const noexcept {}
};

template <typename T>
QCoro::Task<> wakeWhenDone(SharedTask<T> outcome, std::shared_ptr<Race> race) {
  try {
    co_await outcome.wait();
  } catch (...) {
    // The caller reads the outcome from the shared task itself.
  }
  race->wake();
}

}  // namespace detail

// The task's result, or TimeoutError with `message` when it takes longer than `limit`. A task that
// runs out of time is not stopped (a coroutine cannot be): it runs on and its result is dropped, so
// work that must stop checks a generation or lifetime token, or the caller aborts what it waits for.
template <typename T>
QCoro::Task<T> timeout(QCoro::Task<T> task, std::chrono::milliseconds limit, QString message,
                       TimerSource& timers) {
  SharedTask<T> outcome(std::move(task));
  if (!outcome.isDone()) {
    auto race = std::make_shared<detail::Race>();
    race->timer = timers.schedule(limit, [race] {
      race->timedOut = true;
      race->wake();
    });
    detail::wakeWhenDone(outcome, race);
    if (!outcome.isDone()) {
      co_await detail::RaceAwaiter{race.get()};
    }
    race->timer.reset();
    if (race->timedOut && !outcome.isDone()) {
      throw TimeoutError(message);
    }
  }
  co_return co_await outcome.wait();
}

template <typename T>
QCoro::Task<T> timeout(QCoro::Task<T> task, std::chrono::milliseconds limit, QString message) {
  return timeout(std::move(task), limit, std::move(message), currentTimerSource());
}

template <typename T>
QCoro::Task<T> timeout(QCoro::Task<T> task, std::chrono::milliseconds limit) {
  return timeout(std::move(task), limit, QStringLiteral("The operation took too long."),
                 currentTimerSource());
}

}  // namespace foundation::async
