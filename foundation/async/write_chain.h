#pragma once

#include "foundation/async/shared_task.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace foundation::async {

// Runs writes strictly one after another in the order they were queued: each starts only when the one
// before it has finished, whether that one succeeded or failed. Each caller gets its own write's outcome.
class WriteChain {
 public:
  // `write` is called (and its task started) only when the previous write has finished.
  template <typename Write, typename Task = std::invoke_result_t<Write&>>
  Task enqueue(Write write) {
    using T = typename Task::value_type;
    SharedTask<T> mine(runAfter(tail_, std::function<Task()>(std::move(write))));
    tail_.emplace(settled(mine));
    return mine.wait();
  }

  // Finishes when everything queued so far has finished.
  QCoro::Task<> idle() const {
    if (tail_) {
      co_await tail_->wait();
    }
  }

 private:
  template <typename T>
  static QCoro::Task<T> runAfter(std::optional<SharedTask<>> previous,
                                 std::function<QCoro::Task<T>()> write) {
    if (previous) {
      co_await previous->wait();
    }
    co_return co_await write();
  }

  // The end of a write with its failure swallowed, so one failed write never stops the later ones.
  template <typename T>
  static QCoro::Task<> swallow(SharedTask<T> write) {
    try {
      co_await write.wait();
    } catch (...) {
      // The write's own caller receives the failure.
    }
  }

  template <typename T>
  static SharedTask<> settled(SharedTask<T> write) {
    return SharedTask<>(swallow(std::move(write)));
  }

  std::optional<SharedTask<>> tail_;
};

}  // namespace foundation::async
