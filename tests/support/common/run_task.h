#pragma once

#include <QCoroCore>
#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace test {

namespace detail {

// QCoro::waitFor never returns when the awaited task throws after its first suspension: catch the
// failure inside, finish normally, and rethrow it outside the event loop.
template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr& failure) {
  try {
    co_return co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  co_return std::nullopt;
}

inline QCoro::Task<bool> catchingVoid(QCoro::Task<void> task, std::exception_ptr& failure) {
  try {
    co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
  }
  co_return true;
}

}  // namespace detail

// Runs a coroutine to completion on the test's event loop and returns its value (or rethrows).
template <typename T>
T runTask(QCoro::Task<T>&& task) {
  std::exception_ptr failure;
  if constexpr (std::is_void_v<T>) {
    QCoro::waitFor(detail::catchingVoid(std::move(task), failure));
    if (failure) {
      std::rethrow_exception(failure);
    }
  } else {
    auto result = QCoro::waitFor(detail::catching<T>(std::move(task), failure));
    if (failure) {
      std::rethrow_exception(failure);
    }
    return std::move(*result);
  }
}

}  // namespace test
