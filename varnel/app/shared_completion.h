#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace varnel::app {

// The outcome of one task (a holder's first load) that any number of callers may await, before or
// after it finished. Awaiting a finished one does not suspend, so code that runs after a load still
// changes state before it first waits. Waiters resume in the order they began to wait.
class SharedCompletion {
 public:
  explicit SharedCompletion(QCoro::Task<void> task) : state_(std::make_shared<State>()) {
    watch(std::move(task), state_);
  }

  bool isDone() const { return state_->done; }

  // Completes with the task; raises its failure.
  QCoro::Task<void> wait() const {
    const auto state = state_;
    Awaiter awaiter(state);
    co_await awaiter;
    if (state->error) std::rethrow_exception(state->error);
  }

 private:
  struct State {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };

  // Awaited as a named object: g++ 12 destroys a braced temporary awaiter twice after a suspension.
  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> handle) { state_->waiters.push_back(handle); }
    void await_resume() const noexcept {}

   private:
    std::shared_ptr<State> state_;
  };

  // Runs detached; nothing escapes it.
  static QCoro::Task<void> watch(QCoro::Task<void> task, std::shared_ptr<State> state) {
    try {
      co_await std::move(task);
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done = true;
    for (const auto handle : std::exchange(state->waiters, {})) handle.resume();
  }

  std::shared_ptr<State> state_;
};

}  // namespace varnel::app
