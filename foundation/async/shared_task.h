#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace foundation::async {

// A task that any number of callers may await, before or after it finished: each gets the same value
// or the same exception. (A QCoro::Task can be awaited only once.) Copies share the one running task.
template <typename T = void>
class SharedTask {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

 public:
  explicit SharedTask(QCoro::Task<T> task) : state_(std::make_shared<State>()) {
    watch(std::move(task), state_);
  }

  bool isDone() const { return state_->done; }

  // The result, waiting for it when the task is still running.
  QCoro::Task<T> wait() const {
    const auto state = state_;
    if (!state->done) {
      co_await Waiter{state.get()};
    }
    if (state->error) {
      std::rethrow_exception(state->error);
    }
    if constexpr (!std::is_void_v<T>) {
      // Through a const reference: QCoro's return_value moves from a non-const lvalue, which would leave
      // the next waiter an empty value.
      const T& value = *state->value;
      co_return value;
    }
  }

 private:
  struct State {
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };

  // Awaiters hold plain pointers: g++ 12 may destroy an awaiter temporary twice, which must not touch
  // a reference count. The awaiting frame keeps the state alive.
  struct Waiter {
    State* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
    void await_resume() const noexcept {}
  };

  // Runs detached: stores the outcome and wakes everyone waiting. Nothing can escape it.
  static QCoro::Task<> watch(QCoro::Task<T> task, std::shared_ptr<State> state) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        state->value.emplace();
      } else {
        state->value.emplace(co_await std::move(task));
      }
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done = true;
    for (const auto waiter : std::exchange(state->waiters, {})) {
      waiter.resume();
    }
  }

  std::shared_ptr<State> state_;
};

}  // namespace foundation::async
