#pragma once

#include "foundation/http/http_headers.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <optional>

namespace foundation::http {

// One request. Every limit is off unless set; each one aborts the exchange with its own failure kind.
struct HttpRequest {
  QByteArray method = "GET";
  QUrl url;
  HeaderList headers;
  QByteArray body;
  // From sending until the response head has arrived.
  std::optional<std::chrono::milliseconds> headerTimeout;
  // The longest silence: counted from sending and restarted by every arrival of bytes. A reader that
  // stops reading also stops the arrivals, so this keeps running while the reader pauses.
  std::optional<std::chrono::milliseconds> idleTimeout;
  // From sending until the last byte of the body.
  std::optional<std::chrono::milliseconds> totalTimeout;
  // The most body bytes accepted; one more aborts the exchange as too large.
  std::optional<qint64> maxBodyBytes;
  // HTTP/2 multiplexes streams over one connection and keeps reading for all of them, so a reader
  // that pauses cannot hold its stream back; a long transfer that may pause turns it off.
  bool allowHttp2 = true;
};

}  // namespace foundation::http
