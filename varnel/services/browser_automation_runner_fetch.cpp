#include "varnel/services/browser_automation_runner.h"

#include "foundation/errors.h"
#include "foundation/host_address.h"
#include "foundation/http/http_error.h"
#include "foundation/url.h"
#include "varnel/services/automation_id.h"

namespace varnel::services {

namespace {

constexpr qint64 kMaxPageBytes = 1048576;
constexpr int kMaxRedirects = 5;

[[noreturn]] void fail(const QString& message) { throw foundation::StateError(message); }
[[noreturn]] void fail(const char* message) { fail(QString::fromUtf8(message)); }

}  // namespace

QCoro::Task<> BrowserAutomationRunner::checkAddress(const QUrl& url, const QString& refusal) {
  const QString host = url.host();
  if (options_.localHostsAllowed.contains(host)) co_return;
  const QHostAddress literal(host);
  QList<QHostAddress> addresses;
  if (!literal.isNull()) {
    addresses = {literal};
  } else if (options_.resolver) {
    addresses = co_await options_.resolver(host);
  } else {
    addresses = co_await resolveHost(host);
  }
  if (addresses.isEmpty())
    throw foundation::http::HttpError(foundation::http::FailureKind::HostNotFound, host);
  for (const QHostAddress& address : addresses) {
    if (!foundation::isPublicAddress(address)) fail(refusal);
  }
}

QCoro::Task<PageObservation> BrowserAutomationRunner::fetchObservation(AutomationRef<AutomationWatch> watch) {
  if (!watch->selector.trimmed().isEmpty())
    fail("This selector needs the page open in the browser for a DOM check.");
  const auto self = shared_from_this();
  // Read as the browser reads it, so the host checked below is the host the request goes to.
  const std::optional<QUrl> address = foundation::parseUrl(watch->url);
  if (!address) fail(kUnusableAddress);
  QUrl url = *address;
  int redirects = 0;
  while (true) {
    if (!isAutomationUrl(url.toString(QUrl::FullyEncoded)))
      fail("The page redirected to an unsupported URL.");
    // Checked before every request: a public page may redirect to the user's own network.
    co_await checkAddress(url, redirects == 0
                                   ? QStringLiteral("Page checks cannot read local network addresses.")
                                   : QStringLiteral("The page redirected to an unsupported URL."));
    foundation::http::HttpRequest request;
    request.url = url;
    request.headers.append(
        std::pair<QByteArray, QByteArray>("Accept", "text/html,application/xhtml+xml,text/plain"));
    request.headerTimeout = options_.timeout;
    request.idleTimeout = options_.timeout;
    std::unique_ptr<foundation::http::HttpStream> stream = co_await http_->open(request);
    const int status = stream->status();
    if (status >= 300 && status <= 399) {
      const std::optional<QByteArray> location = stream->headers().value("Location");
      stream.reset();
      if (!location || location->isEmpty() || redirects >= kMaxRedirects) {
        fail("The page has too many or invalid redirects.");
      }
      url = url.resolved(QUrl(QString::fromUtf8(*location)));
      ++redirects;
      continue;
    }
    if (status < 200 || status > 299) {
      fail(QStringLiteral("Page check returned HTTP %1. Open the page if it needs sign-in.").arg(status));
    }
    const QString type =
        QString::fromUtf8(stream->headers().value("Content-Type").value_or(QByteArray())).toLower();
    if (!type.isEmpty() && !type.contains(u"html") && !type.contains(u"text/plain")) {
      fail("Page checks support HTML and text responses.");
    }
    if (stream->headers().contentLength().value_or(0) > kMaxPageBytes) {
      fail("The page is too large for a bounded check. Open it in the browser.");
    }
    QByteArray body;
    while (true) {
      const std::optional<QByteArray> chunk = co_await stream->next();
      if (!chunk) break;
      if (body.size() + chunk->size() > kMaxPageBytes) fail("The page exceeded the check size limit.");
      body.append(*chunk);
    }
    co_return PageObservation::fromHtml(QString::fromUtf8(body));
  }
}

}  // namespace varnel::services
