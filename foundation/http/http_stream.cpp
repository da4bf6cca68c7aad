/*
 * Puts a thin front over the one HttpExchange it owns, with all reading going through nextChunk.
 * Bytes are consumed as they are read, so readAll, discard and chunks get only what earlier reads
 * left.
 */
#include "foundation/http/http_stream.h"

#include "foundation/http/http_exchange.h"

namespace foundation::http {

HttpStream::HttpStream(std::unique_ptr<HttpExchange> exchange) : exchange_(std::move(exchange)) {}

// Defined here because unique_ptr needs the complete HttpExchange type to delete it.
HttpStream::~HttpStream() = default;

int HttpStream::status() const { return exchange_->status(); }

const HttpHeaders& HttpStream::headers() const { return exchange_->headers(); }

QUrl HttpStream::url() const { return exchange_->url(); }

QCoro::Task<std::optional<QByteArray>> HttpStream::next() { return exchange_->nextChunk(); }

QCoro::Task<QByteArray> HttpStream::readAll() {
  QByteArray body;
  while (true) {
    auto chunk = co_await exchange_->nextChunk();
    if (!chunk) {
      break;
    }
    body += *chunk;
  }
  co_return body;
}

QCoro::Task<void> HttpStream::discard() {
  while (true) {
    const auto chunk = co_await exchange_->nextChunk();
    if (!chunk) {
      break;
    }
  }
}

void HttpStream::setBodyDeadline(std::chrono::milliseconds limit) { exchange_->restartTotalDeadline(limit); }

void HttpStream::abort() { exchange_->abort(FailureKind::Cancelled); }

// The stream is taken by value and so lives in the coroutine frame, which goes when the generator
// is destroyed.
QCoro::AsyncGenerator<QByteArray> HttpStream::chunks(std::unique_ptr<HttpStream> stream) {
  while (true) {
    auto chunk = co_await stream->next();
    if (!chunk) {
      break;
    }
    co_yield std::move(*chunk);
  }
}

}  // namespace foundation::http
