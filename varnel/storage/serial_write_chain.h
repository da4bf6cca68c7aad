#pragma once

#include <QCoroTask>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace varnel::storage {

// Runs asynchronous steps strictly one after another in the order they were added. A step starts
// once the step before it has finished, whether that one succeeded or failed; each caller gets its
// own step's outcome, so one failed step never stops the next.
class SerialWriteChain {
 public:
  QCoro::Task<void> run(std::function<QCoro::Task<void>()> step);

 private:
  // Completion of one step, awaited by the step added after it.
  struct Done {
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiters;
  };
  // Holds a plain pointer: the compiler this project builds with destroys a co_await operand's
  // temporaries twice when they own anything, so the awaiter must be trivially destructible.
  struct DoneAwaiter {
    Done* done;
    bool await_ready() const noexcept { return done->finished; }
    void await_suspend(std::coroutine_handle<> handle) { done->waiters.push_back(handle); }
    void await_resume() const noexcept {}
  };

  static void finish(Done& done);

  // Already complete when nothing was added yet.
  std::shared_ptr<Done> tail_ = std::make_shared<Done>(Done{true, {}});
};

}  // namespace varnel::storage
