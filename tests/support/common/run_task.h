#pragma once

#include <QCoroTask>
#include <QCoroCore>

#include <utility>

namespace test {

// Runs a coroutine to completion on the test's event loop and returns its value (or rethrows).
template <typename T>
T runTask(QCoro::Task<T>&& task) {
  if constexpr (std::is_void_v<T>) {
    QCoro::waitFor(std::move(task));
  } else {
    return QCoro::waitFor(std::move(task));
  }
}

}  // namespace test
