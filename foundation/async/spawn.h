#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <utility>

namespace foundation::async {

void logEscapedFailure(const QString& context, std::exception_ptr failure);

namespace detail {

template <typename T>
QCoro::Task<> runDetached(QCoro::Task<T> task, QString context) {
  try {
    co_await std::move(task);
  } catch (...) {
    logEscapedFailure(context, std::current_exception());
  }
}

}  // namespace detail

// Starts a task nobody awaits (from a slot, a timer or a callback) and logs a failure that escapes it
// under `context`. An exception leaving a Qt event handler would end the program, and one inside a task
// that nobody awaits would be lost without a trace: every such task goes through here.
template <typename T>
void spawn(QCoro::Task<T> task, QString context) {
  detail::runDetached(std::move(task), std::move(context));
}

}  // namespace foundation::async

namespace foundation {
using async::spawn;
}
