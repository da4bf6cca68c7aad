#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace webview_windows {

// A one-time completion that any number of coroutines can wait for, each getting the same outcome:
// nothing, or the failure rethrown.
class Readiness {
 public:
  void complete() { settle(nullptr); }
  void fail(std::exception_ptr error) { settle(std::move(error)); }
  bool isDone() const { return state_->done; }
  bool failed() const { return state_->done && state_->error != nullptr; }

  auto operator co_await() const {
    struct Awaiter {
      std::shared_ptr<State> state;
      bool await_ready() const noexcept { return state->done; }
      void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
      void await_resume() const {
        if (state->error) {
          std::rethrow_exception(state->error);
        }
      }
    };
    return Awaiter{state_};
  }

 private:
  struct State {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiting;
  };

  void settle(std::exception_ptr error) {
    if (state_->done) {
      return;
    }
    state_->done = true;
    state_->error = std::move(error);
    // The state stays alive through the resumptions even if a waiter drops the last Readiness.
    const auto state = state_;
    for (const auto handle : std::exchange(state->waiting, {})) {
      handle.resume();
    }
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace webview_windows
