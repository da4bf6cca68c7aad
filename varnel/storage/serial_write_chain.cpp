#include "varnel/storage/serial_write_chain.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>
#include <utility>

namespace varnel::storage {

QCoro::Task<void> SerialWriteChain::run(std::function<QCoro::Task<void>()> step) {
  std::shared_ptr<Done> previous = std::exchange(tail_, std::make_shared<Done>());
  std::shared_ptr<Done> mine = tail_;
  co_await DoneAwaiter{previous.get()};
  std::exception_ptr failure;
  try {
    co_await step();
  } catch (...) {
    failure = std::current_exception();
  }
  finish(*mine);
  if (failure) std::rethrow_exception(failure);
}

void SerialWriteChain::finish(Done& done) {
  done.finished = true;
  // The next step starts from the event loop rather than inside this one, so a long chain of steps
  // that finish at once does not nest ever deeper on the stack.
  for (const std::coroutine_handle<> waiter : std::exchange(done.waiters, {})) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }
}

}  // namespace varnel::storage
