#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/async/spawn.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace foundation::async {

// Hands on the results of work in the order the work was added. Long work runs on a worker thread, so
// the UI thread never waits for it; work added after it waits its turn, however quickly it is done.
// Results that come back after the owner is gone are dropped. The work must touch nothing but what it
// was given: it may run on another thread.
template <typename T>
class InOrderResults {
 public:
  InOrderResults(std::function<void(T)> deliver, QString context)
      : deliver_(std::move(deliver)), context_(std::move(context)) {}

  // Short work with nothing waiting is done and handed on at once.
  void add(std::function<T()> work, bool onWorker) {
    if (!onWorker && waiting_.empty()) {
      deliver_(work());
      return;
    }
    Waiting entry{std::make_shared<std::optional<T>>(), {}};
    if (onWorker) {
      auto promise = std::make_shared<QPromise<void>>();
      entry.done = promise->future();
      promise->start();
      QThreadPool::globalInstance()->start([promise, result = entry.result, work = std::move(work)] {
        result->emplace(work());
        promise->finish();
      });
    } else {
      entry.result->emplace(work());
      entry.done = QtFuture::makeReadyFuture();
    }
    waiting_.push_back(std::move(entry));
    if (!delivering_) {
      delivering_ = true;
      spawn(deliverInOrder(), context_);
    }
  }

 private:
  struct Waiting {
    std::shared_ptr<std::optional<T>> result;
    QFuture<void> done;
  };

  QCoro::Task<> deliverInOrder() {
    const LifetimeToken alive = lifetime_.token();
    while (!waiting_.empty()) {
      const QFuture<void> done = waiting_.front().done;
      co_await done;
      if (!alive) {
        co_return;
      }
      const std::shared_ptr<std::optional<T>> result = waiting_.front().result;
      waiting_.pop_front();
      deliver_(std::move(**result));
      // Whoever was told may have let go of the owner, and of this with it.
      if (!alive) {
        co_return;
      }
    }
    delivering_ = false;
  }

  std::function<void(T)> deliver_;
  QString context_;
  std::deque<Waiting> waiting_;
  bool delivering_ = false;
  LifetimeGuard lifetime_;
};

}  // namespace foundation::async
