#pragma once

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace foundation::async {

// A value that arrives later from outside any coroutine (a dialog closing, a page popped): whoever
// holds a copy completes it once; every waiter, before or after, gets that value. Completing again is
// ignored, so a widget that both finishes and is destroyed answers only once.
template <typename T>
class Completion {
 public:
  Completion() : state_(std::make_shared<State>()) {}

  bool isDone() const { return state_->value.has_value(); }

  void complete(T value) const {
    const auto state = state_;
    if (state->value) {
      return;
    }
    state->value.emplace(std::move(value));
    for (const auto waiter : std::exchange(state->waiters, {})) {
      waiter.resume();
    }
  }

  QCoro::Task<T> wait() const {
    const auto state = state_;
    if (!state->value) {
      co_await Waiter{state.get()};
    }
    const T& value = *state->value;
    co_return value;
  }

 private:
  struct State {
    std::optional<T> value;
    std::vector<std::coroutine_handle<>> waiters;
  };

  // Plain pointer: the awaiting frame keeps the state alive (see SharedTask's waiter).
  struct Waiter {
    State* state;
    bool await_ready() const noexcept { return state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
    void await_resume() const noexcept {}
  };

  std::shared_ptr<State> state_;
};

}  // namespace foundation::async
