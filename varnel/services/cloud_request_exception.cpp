/*
 * Builds the text form of a failed cloud request: status 503 gives "message (HTTP 503)", no status
 * the bare message.
 */
#include "varnel/services/cloud_request_exception.h"

namespace varnel::services {

CloudRequestException::CloudRequestException(const QString& message, std::optional<int> statusCode)
    : StateError(message), statusCode_(statusCode) {}

QString CloudRequestException::toString() const {
  return statusCode_ ? QStringLiteral("%1 (HTTP %2)").arg(message()).arg(*statusCode_) : message();
}

}  // namespace varnel::services
