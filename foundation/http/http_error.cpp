/*
 * Gives each failure kind its sentence and groups the three timeout kinds under one test. The
 * constructor passes the sentence to StateError and keeps the kind and the network layer's text
 * beside it, so callers can branch on the kind rather than on wording.
 */
#include "foundation/http/http_error.h"

namespace foundation::http {

HttpError::HttpError(FailureKind kind, const QString& detail)
    : StateError(sentenceFor(kind)), kind_(kind), detail_(detail) {}

bool HttpError::isTimeout() const {
  return kind_ == FailureKind::TimeoutHeaders || kind_ == FailureKind::TimeoutIdle ||
         kind_ == FailureKind::TimeoutTotal;
}

QString HttpError::sentenceFor(FailureKind kind) {
  // There is no default label, so a compiler that checks enum switches can point out a new kind.
  // NetworkOther breaks out to the general sentence below.
  switch (kind) {
    case FailureKind::TimeoutHeaders:
      return QStringLiteral("The server did not answer in time.");
    case FailureKind::TimeoutIdle:
      return QStringLiteral("The server stopped sending data.");
    case FailureKind::TimeoutTotal:
      return QStringLiteral("The request took too long.");
    case FailureKind::TooLarge:
      return QStringLiteral("The server's response is too large.");
    case FailureKind::ConnectionRefused:
      return QStringLiteral("The server refused the connection.");
    case FailureKind::HostNotFound:
      return QStringLiteral("The server could not be found.");
    case FailureKind::Tls:
      return QStringLiteral("A secure connection to the server could not be established.");
    case FailureKind::Cancelled:
      return QStringLiteral("The request was cancelled.");
    case FailureKind::NetworkOther:
      break;
  }
  return QStringLiteral("The connection to the server failed.");
}

}  // namespace foundation::http
