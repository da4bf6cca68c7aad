/*
 * Turns an HttpRequest into a QNetworkReply and wraps that in an HttpExchange, which send drains
 * into one response and open hands on as a stream once the head is in. Both go through start,
 * which refuses after close and keeps only a weak pointer to the exchange, so abortAll can reach
 * it without owning it. Ownership stays with the send coroutine or the returned stream.
 */
#include "foundation/http/http_client.h"

#include "foundation/http/http_error.h"
#include "foundation/http/http_exchange.h"

#include <QNetworkRequest>

namespace foundation::http {

namespace {

QNetworkRequest toNetworkRequest(const HttpRequest& request) {
  QNetworkRequest out(request.url);
  out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  out.setAttribute(QNetworkRequest::Http2AllowedAttribute, request.allowHttp2);
  // setRawHeader replaces an earlier value under the same name, so of two entries with one name
  // the last is sent.
  for (const auto& [name, value] : request.headers) {
    out.setRawHeader(name, value);
  }
  return out;
}

}  // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent) {}

// An exchange can outlive the client in a stream or a suspended send, so it is ended here while
// network_, the parent of its reply, still exists.
HttpClient::~HttpClient() { abortAll(); }

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
  // Nothing below touches the client after the first wait, so dropping it mid-request is safe.
  auto exchange = start(request);
  co_await exchange->waitForHead();
  QByteArray body;
  while (true) {
    auto chunk = co_await exchange->nextChunk();
    if (!chunk) {
      break;
    }
    body += *chunk;
  }
  co_return HttpResponse{exchange->status(), exchange->headers(), body, exchange->url()};
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpClient::open(HttpRequest request) {
  auto exchange = start(request);
  co_await exchange->waitForHead();
  co_return std::make_unique<HttpStream>(std::move(exchange));
}

void HttpClient::abortAll() {
  // The list is emptied first, so nothing that runs during an abort can change the list being
  // walked.
  const auto exchanges = std::exchange(inFlight_, {});
  for (const auto& exchange : exchanges) {
    if (exchange) {
      exchange->abort(FailureKind::Cancelled);
    }
  }
}

void HttpClient::close() {
  closed_ = true;
  abortAll();
}

std::unique_ptr<HttpExchange> HttpClient::start(const HttpRequest& request) {
  // This is thrown inside the send or open coroutine, so the caller meets it on awaiting the task.
  if (closed_) {
    throw HttpError(FailureKind::Cancelled);
  }
  // Finished and dropped exchanges leave null pointers behind; clearing them here keeps the list
  // from growing with every request.
  inFlight_.removeIf([](const QPointer<HttpExchange>& exchange) { return exchange.isNull(); });
  const QNetworkRequest networkRequest = toNetworkRequest(request);
  const bool bodyless = request.body.isEmpty() && (request.method == "GET" || request.method == "HEAD" ||
                                                   request.method == "DELETE" || request.method == "OPTIONS");
  QNetworkReply* reply = bodyless ? network_.sendCustomRequest(networkRequest, request.method)
                                  : network_.sendCustomRequest(networkRequest, request.method, request.body);
  auto exchange = std::make_unique<HttpExchange>(reply, request);
  inFlight_.append(exchange.get());
  return exchange;
}

}  // namespace foundation::http
