#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace varnel::app {

// The end of one piece of work (a holder's first load) that any number of tasks may wait for, before
// or after it happened. Waiting on a finished completion does not suspend, so code that runs after a
// load still changes state before it first waits. Waiters resume in the order they began to wait.
class SharedCompletion {
 public:
  bool isDone() const { return state_->done; }
  bool hasFailed() const { return state_->error != nullptr; }

  void complete() { finish(nullptr); }
  void fail(std::exception_ptr error) { finish(std::move(error)); }

  // Completes with the work; raises its failure.
  QCoro::Task<void> wait() const {
    const auto state = state_;
    co_await Awaiter{state};
    if (state->error) std::rethrow_exception(state->error);
  }

  // Completes with the work, whatever its outcome.
  QCoro::Task<void> settled() const {
    const auto state = state_;
    co_await Awaiter{state};
  }

 private:
  struct State {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };

  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
    void await_resume() const noexcept {}
  };

  void finish(std::exception_ptr error) {
    if (state_->done) return;
    state_->done = true;
    state_->error = std::move(error);
    const auto state = state_;
    for (const auto handle : std::exchange(state->waiters, {})) handle.resume();
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace varnel::app
