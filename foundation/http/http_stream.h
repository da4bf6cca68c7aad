#pragma once

#include "foundation/http/http_headers.h"

#include <QByteArray>
#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace foundation::http {

class HttpExchange;

// A response whose head has arrived and whose body is read piece by piece. Dropping the stream
// before the end of the body aborts the exchange.
class HttpStream {
 public:
  explicit HttpStream(std::unique_ptr<HttpExchange> exchange);
  ~HttpStream();
  HttpStream(const HttpStream&) = delete;
  HttpStream& operator=(const HttpStream&) = delete;

  int status() const;
  const HttpHeaders& headers() const;
  QUrl url() const;

  // The next piece of the body, or nothing after the last one. Throws HttpError.
  QCoro::Task<std::optional<QByteArray>> next();
  QCoro::Task<QByteArray> readAll();
  // Reads the rest of the body and keeps none of it, so a body nobody wants costs no memory.
  QCoro::Task<void> discard();
  // The rest of the body must arrive within `limit` from now, else reading fails as TimeoutTotal.
  // Replaces the request's own total deadline.
  void setBodyDeadline(std::chrono::milliseconds limit);
  // Ends the exchange; a read in progress or a later one fails as cancelled.
  void abort();

  // The body as a generator that owns the stream: leaving the loop early closes the connection.
  static QCoro::AsyncGenerator<QByteArray> chunks(std::unique_ptr<HttpStream> stream);

 private:
  std::unique_ptr<HttpExchange> exchange_;
};

}  // namespace foundation::http
