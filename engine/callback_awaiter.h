#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace engine {

// Awaits an operation that reports its result through a callback. The operation must call back from the
// event loop, never inside start (the messenger guarantees that). A callback that arrives after the
// awaiting coroutine was destroyed finds nobody waiting and does nothing.
template <typename T>
class CallbackAwaiter {
 public:
  using Done = std::function<void(T)>;
  using Start = std::function<void(Done)>;

  explicit CallbackAwaiter(Start start) : start_(std::move(start)), state_(std::make_shared<State>()) {}
  // The compiler may copy the awaiter into the coroutine frame; only the copy that suspended gives up
  // the wait when it is destroyed.
  ~CallbackAwaiter() {
    if (state_->suspended == this) {
      state_->waiting = nullptr;
    }
  }

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> handle) {
    state_->waiting = handle;
    state_->suspended = this;
    start_([state = state_](T value) {
      if (!state->waiting) {
        return;
      }
      state->value = std::move(value);
      std::exchange(state->waiting, nullptr).resume();
    });
  }

  T await_resume() { return std::move(*state_->value); }

 private:
  struct State {
    std::coroutine_handle<> waiting;
    const CallbackAwaiter* suspended = nullptr;
    std::optional<T> value;
  };

  Start start_;
  std::shared_ptr<State> state_;
};

}  // namespace engine
