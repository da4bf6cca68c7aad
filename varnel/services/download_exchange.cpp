/*
 * Opens a download over HTTP and follows its redirects itself, returning the first successful
 * response as a stream whose body is left for the caller to read. Each hop sends the current
 * headers, passes response cookies to the caller's hook and, on a redirect, checks the target and
 * builds new headers for it. A cancel through the shared token aborts the client's work or is
 * noticed before the next hop.
 */
#include "varnel/services/download_exchange.h"

#include "foundation/http/http_error.h"
#include "foundation/http/http_response.h"
#include "foundation/url.h"
#include "varnel/services/download_errors.h"
#include "varnel/services/download_rules.h"
#include "varnel/services/download_texts.h"

#include <QPointer>

namespace varnel::services {

namespace {

using foundation::http::HeaderList;
using foundation::http::HttpRequest;

// When userAgent is set, a User-Agent entry in any letter case is left out, so the request never
// carries two.
HeaderList headerList(const DownloadHeaders& headers, const std::optional<QString>& userAgent) {
  HeaderList list;
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    if (userAgent && it.key().compare(QStringLiteral("User-Agent"), Qt::CaseInsensitive) == 0) continue;
    list.append({it.key().toUtf8(), it.value().toUtf8()});
  }
  if (userAgent) list.append({QByteArrayLiteral("User-Agent"), userAgent->toUtf8()});
  return list;
}

// Not inside the coroutine: g++ 12 miscompiles lambdas with captures made inside coroutine frames.
void abortOnCancel(foundation::http::HttpClient& client, DownloadCancelToken& token) {
  // The token can outlive the client; the QPointer is null by then and the action does nothing.
  token.onCancel([target = QPointer<foundation::http::HttpClient>(&client)] {
    if (target) target->abortAll();
  });
}

}  // namespace

QUrl DownloadExchange::redirectTarget(const QUrl& from, const std::optional<QByteArray>& location) {
  const auto reference =
      location ? foundation::parseUrl(QString::fromUtf8(location->trimmed())) : std::nullopt;
  if (!reference) throw DownloadHttpError(DownloadTexts::kInvalidRedirect);
  // A relative location takes its scheme and host from the address that sent it, so the checks
  // below need the resolved URL, not the raw header.
  const QUrl target = from.resolved(*reference);
  const bool web = target.scheme() == u"http" || target.scheme() == u"https";
  if (!web || target.host().isEmpty() || !target.userInfo().isEmpty()) {
    throw DownloadHttpError(DownloadTexts::kInvalidRedirect);
  }
  if (from.scheme() == u"https" && target.scheme() != u"https") {
    throw DownloadHttpError(DownloadTexts::kInsecureRedirect);
  }
  return target;
}

// Other 3xx codes, such as 304, are not followed.
bool DownloadExchange::isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool DownloadExchange::isAcceptedStatus(int status) {
  return foundation::http::isSuccessStatus(status) || isRedirect(status);
}

// The client is held by reference and must live until the task ends; the request and token are
// copies owned by the coroutine.
QCoro::Task<std::unique_ptr<foundation::http::HttpStream>> DownloadExchange::fetch(
    foundation::http::HttpClient& client, DownloadRequest request, std::shared_ptr<DownloadCancelToken> token,
    std::chrono::milliseconds receiveTimeout) {
  abortOnCancel(client, *token);
  const auto first = foundation::parseUrl(request.url);
  if (!first) throw DownloadHttpError(DownloadTexts::kInvalidRedirect);
  QUrl url = *first;
  HeaderList headers = headerList(request.headers, request.userAgent);
  for (int redirects = 0;; ++redirects) {
    // A cancel while a hook ran found no exchange in flight to abort.
    if (token->isCancelled()) throw foundation::http::HttpError(foundation::http::FailureKind::Cancelled);
    HttpRequest next;
    next.url = url;
    next.headers = headers;
    next.idleTimeout = receiveTimeout;
    next.allowHttp2 = false;
    auto stream = co_await client.open(next);
    const int status = stream->status();
    if (!isAcceptedStatus(status)) throw DownloadStatusError(status);

    // Redirects deliver their cookies too, and the hook finishes before sessionHeaders is asked
    // about the next address.
    const QList<QByteArray> cookies = stream->headers().values(QByteArrayLiteral("set-cookie"));
    if (!cookies.isEmpty() && request.onResponseCookies) {
      QStringList values;
      for (const QByteArray& cookie : cookies) values.append(QString::fromUtf8(cookie));
      co_await request.onResponseCookies(url.toString(QUrl::FullyEncoded), values);
    }
    if (!isRedirect(status)) co_return stream;

    co_await stream->readAll();
    // The count starts at zero, so with a limit of 5 five redirects are followed and the sixth
    // throws.
    if (redirects == kMaxRedirects) throw DownloadHttpError(DownloadTexts::kTooManyRedirects);
    url = redirectTarget(url, stream->headers().value(QByteArrayLiteral("location")));
    const QString target = url.toString(QUrl::FullyEncoded);

    // Headers start afresh on each hop: request.headers go to the first address only, and just the
    // user agent carries over.
    DownloadHeaders extra;
    if (request.sessionHeaders) {
      const auto session = co_await request.sessionHeaders(target);
      if (session) extra = *session;
    }
    if (const auto referer = DownloadRules::downloadReferrer(request.pageUrl.value_or(QString()), target)) {
      extra.insert(QStringLiteral("Referer"), *referer);
    }
    headers = headerList(extra, request.userAgent);
  }
}

}  // namespace varnel::services
