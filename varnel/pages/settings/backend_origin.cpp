/*
 * Checks typed addresses and reduces them to their origin, with an empty result for a refused
 * text. Both functions trim and parse first; check() then applies the stricter rules.
 */
#include "varnel/pages/settings/backend_origin.h"

#include "foundation/url.h"

#include <QUrl>

namespace varnel::pages {

namespace {

// Compares exact spellings, with the IPv6 address accepted with or without brackets.
bool isLoopback(const QString& host) {
  return host == QStringLiteral("localhost") || host == QStringLiteral("127.0.0.1") ||
         host == QStringLiteral("::1") || host == QStringLiteral("[::1]");
}

}  // namespace

std::optional<QString> BackendOrigin::check(const QString& text, Path path) {
  const std::optional<QUrl> url = foundation::parseUrl(text.trimmed());
  if (!url) return std::nullopt;
  const QString host = foundation::urlHost(*url);
  const QString scheme = url->scheme().toLower();
  if (host.isEmpty() || !url->userInfo().isEmpty()) return std::nullopt;
  // Plain http passes only when the host is loopback; other schemes fail even there.
  if (scheme != QStringLiteral("https") && !(scheme == QStringLiteral("http") && isLoopback(host))) {
    return std::nullopt;
  }
  if (url->hasQuery() || url->hasFragment()) return std::nullopt;
  // Under anyPath a path such as /api is accepted but left out of the result; under rootOnly it is
  // refused.
  if (path == Path::rootOnly && !url->path().isEmpty() && url->path() != QStringLiteral("/"))
    return std::nullopt;
  return foundation::urlOrigin(*url);
}

std::optional<QString> BackendOrigin::anyOrigin(const QString& text) {
  const std::optional<QUrl> url = foundation::parseUrl(text.trimmed());
  if (!url) return std::nullopt;
  const QString scheme = url->scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return std::nullopt;
  return foundation::urlOrigin(*url);
}

}  // namespace varnel::pages
