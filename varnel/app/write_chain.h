#pragma once

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace varnel::app {

// Runs a holder's writes one at a time in call order: a step starts when the one before it has
// finished, successfully or not, so two quick changes reach the store in the order they were made.
// Each caller gets its own step's outcome; one failure never stops the steps after it. The chain may
// be destroyed while steps wait: they keep its queue alive and still run in order.
class WriteChain {
 public:
  using Step = std::function<QCoro::Task<void>()>;

  QCoro::Task<void> run(Step step) {
    const auto queue = queue_;
    co_await Turn{queue};
    std::exception_ptr failure;
    try {
      co_await step();
    } catch (...) {
      failure = std::current_exception();
    }
    queue->passOn();
    if (failure) std::rethrow_exception(failure);
  }

  bool isIdle() const { return !queue_->busy; }

 private:
  struct Queue {
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiting;

    void passOn() {
      if (waiting.empty()) {
        busy = false;
        return;
      }
      const auto next = waiting.front();
      waiting.pop_front();
      next.resume();
    }
  };

  struct Turn {
    std::shared_ptr<Queue> queue;
    bool await_ready() const noexcept { return !queue->busy; }
    void await_suspend(std::coroutine_handle<> handle) { queue->waiting.push_back(handle); }
    void await_resume() const noexcept { queue->busy = true; }
  };

  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace varnel::app
