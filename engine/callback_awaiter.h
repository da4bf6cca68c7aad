#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace engine {

// Awaits an operation that reports its result through a callback:
//
//   CallbackAwaiter<T> pending(start);
//   T value = co_await pending.result();
//
// The operation must call back from the event loop, never inside start (the messenger guarantees that).
// A callback that arrives after the awaiting coroutine was destroyed finds nobody waiting and does
// nothing. The waiting state lives in the named object; what co_await sees is a trivially destructible
// handle on it, because GCC 12 may destroy a temporary awaiter of a co_await expression twice.
template <typename T>
class CallbackAwaiter {
 public:
  using Done = std::function<void(T)>;
  using Start = std::function<void(Done)>;

  class Awaiter {
   public:
    explicit Awaiter(CallbackAwaiter* owner) : owner_(owner) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) { owner_->suspend(handle); }
    T await_resume() { return std::move(*owner_->state_->value); }

   private:
    CallbackAwaiter* owner_;
  };

  explicit CallbackAwaiter(Start start) : start_(std::move(start)), state_(std::make_shared<State>()) {}
  CallbackAwaiter(const CallbackAwaiter&) = delete;
  CallbackAwaiter& operator=(const CallbackAwaiter&) = delete;
  ~CallbackAwaiter() { state_->waiting = nullptr; }

  Awaiter result() { return Awaiter(this); }

 private:
  struct State {
    std::coroutine_handle<> waiting;
    std::optional<T> value;
  };

  void suspend(std::coroutine_handle<> handle) {
    state_->waiting = handle;
    start_([state = state_](T value) {
      if (!state->waiting) {
        return;
      }
      state->value = std::move(value);
      std::exchange(state->waiting, nullptr).resume();
    });
  }

  Start start_;
  std::shared_ptr<State> state_;
};

}  // namespace engine
