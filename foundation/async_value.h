#pragma once

#include "foundation/errors.h"

#include <QString>

#include <exception>
#include <optional>
#include <utility>

namespace foundation {

// The state of a value that arrives asynchronously: loading, data or error. A refresh keeps the last
// value (and the last error) while it runs, so a screen can keep showing it.
template <typename T>
class AsyncValue {
 public:
  static AsyncValue loading() { return AsyncValue(true, std::nullopt, nullptr); }
  static AsyncValue data(T value) { return AsyncValue(false, std::move(value), nullptr); }
  static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
    return AsyncValue(false, std::move(previous), std::move(error));
  }

  // This value marked as loading again, keeping what it had.
  AsyncValue refreshing() const { return AsyncValue(true, value_, error_); }

  bool isLoading() const { return loading_; }
  // Loading while an earlier value or error is still at hand.
  bool isRefreshing() const { return loading_ && (value_.has_value() || error_ != nullptr); }
  bool hasValue() const { return value_.has_value(); }
  bool hasError() const { return error_ != nullptr; }
  // The latest value, also while refreshing or after a failed refresh.
  const std::optional<T>& value() const { return value_; }
  std::exception_ptr error() const { return error_; }

  // The sentence of a UserError, or the exception's own text for anything else.
  QString errorMessage() const {
    if (!error_) {
      return {};
    }
    try {
      std::rethrow_exception(error_);
    } catch (const UserError& e) {
      return e.message();
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    } catch (...) {
      return QStringLiteral("Unknown error.");
    }
  }

 private:
  AsyncValue(bool loading, std::optional<T> value, std::exception_ptr error)
      : loading_(loading), value_(std::move(value)), error_(std::move(error)) {}

  bool loading_;
  std::optional<T> value_;
  std::exception_ptr error_;
};

}  // namespace foundation
