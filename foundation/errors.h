#pragma once

#include <QString>

#include <stdexcept>

namespace foundation {

// Failures carry the complete sentence the user sees; the catcher shows message() as it is.
class UserError : public std::runtime_error {
 public:
  explicit UserError(const QString& message);
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// Bad input: a value that cannot be read or does not have the expected form.
class FormatError : public UserError {
 public:
  using UserError::UserError;
};

// An operation that failed or cannot run in the current state.
class StateError : public UserError {
 public:
  using UserError::UserError;
};

// An operation this platform or this object does not offer.
class UnsupportedError : public UserError {
 public:
  using UserError::UserError;
};

// An operation that did not finish within its time limit.
class TimeoutError : public StateError {
 public:
  using StateError::StateError;
};

}  // namespace foundation
