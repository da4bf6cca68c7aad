#pragma once

#include "foundation/errors.h"

#include <QString>

#include <optional>

namespace varnel::services {

// A failed request to the Olvek cloud: the user's sentence (or the code "GUEST_LIMIT_REACHED") and the
// HTTP status when the cloud answered with one. Callers sort failures by the text form, which carries
// both.
class CloudRequestException : public foundation::StateError {
 public:
  static constexpr const char* kGuestLimitReached = "GUEST_LIMIT_REACHED";

  explicit CloudRequestException(const QString& message, std::optional<int> statusCode = std::nullopt);

  std::optional<int> statusCode() const { return statusCode_; }
  // The message, followed by " (HTTP <status>)" when there is a status.
  QString toString() const;

 private:
  std::optional<int> statusCode_;
};

}  // namespace varnel::services
