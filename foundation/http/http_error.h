#pragma once

#include "foundation/errors.h"

#include <QString>

namespace foundation::http {

// Why an exchange ended without a complete response. An HTTP status, whatever its value, is not a
// failure: it arrives in the response.
enum class FailureKind {
  TimeoutHeaders,
  TimeoutIdle,
  TimeoutTotal,
  TooLarge,
  ConnectionRefused,
  HostNotFound,
  Tls,
  Cancelled,
  NetworkOther,
};

// A failed exchange: the user's sentence for its kind, plus the network layer's own text for the log.
class HttpError : public StateError {
 public:
  HttpError(FailureKind kind, const QString& detail = {});

  FailureKind kind() const { return kind_; }
  const QString& detail() const { return detail_; }
  bool isTimeout() const;

  static QString sentenceFor(FailureKind kind);

 private:
  FailureKind kind_;
  QString detail_;
};

}  // namespace foundation::http
