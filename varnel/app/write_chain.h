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
// Each caller gets its own step's outcome; one failure never stops the steps after it. Steps that
// wait keep the queue alive, so they still run in order after the chain's owner is gone.
class WriteChain {
 public:
  using Step = std::function<QCoro::Task<void>()>;

  // `step` is called only when the previous one has finished; with nothing running it starts at once.
  QCoro::Task<void> enqueue(Step step) { return run(queue_, std::move(step)); }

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

  // Awaited as a named object: g++ 12 destroys a braced temporary awaiter twice after a suspension.
  class Turn {
   public:
    explicit Turn(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
    bool await_ready() const noexcept { return !queue_->busy; }
    void await_suspend(std::coroutine_handle<> handle) { queue_->waiting.push_back(handle); }
    void await_resume() const noexcept { queue_->busy = true; }

   private:
    std::shared_ptr<Queue> queue_;
  };

  static QCoro::Task<void> run(std::shared_ptr<Queue> queue, Step step) {
    Turn turn(queue);
    co_await turn;
    std::exception_ptr failure;
    try {
      co_await step();
    } catch (...) {
      failure = std::current_exception();
    }
    queue->passOn();
    if (failure) std::rethrow_exception(failure);
  }

  std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace varnel::app
