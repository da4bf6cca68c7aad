#pragma once

#include "foundation/errors.h"

#include <QString>

#include <optional>

namespace varnel::services {

// A failure of the Olvek identity service or of the account session. `sessionInvalid` says that the
// session can no longer be used and the user has to sign in again.
class OlvekAuthException : public foundation::StateError {
 public:
  explicit OlvekAuthException(const QString& message, std::optional<int> statusCode = std::nullopt,
                              bool sessionInvalid = false)
      : StateError(message), statusCode_(statusCode), sessionInvalid_(sessionInvalid) {}

  std::optional<int> statusCode() const { return statusCode_; }
  bool sessionInvalid() const { return sessionInvalid_; }

 private:
  std::optional<int> statusCode_;
  bool sessionInvalid_;
};

}  // namespace varnel::services
