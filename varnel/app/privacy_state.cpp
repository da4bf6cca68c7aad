#include "varnel/app/privacy_state.h"

#include "foundation/url.h"

namespace varnel::app {

bool PrivacyState::hasPage() const { return !url.isEmpty() && !url.startsWith(QStringLiteral("varnel://")); }

bool PrivacyState::isSecure() const { return url.startsWith(QStringLiteral("https://")); }

QString PrivacyState::securityLabel() const {
  if (!hasPage()) return QStringLiteral("VARNEL page");
  return isSecure() ? QStringLiteral("Connection is secure (HTTPS)")
                    : QStringLiteral("Connection is not secure (HTTP)");
}

QString PrivacyState::currentDomain() const {
  if (!hasPage()) return QStringLiteral("VARNEL");
  const auto parsed = foundation::parseUrl(url);
  if (!parsed) return QStringLiteral("web");
  const QString host = foundation::urlHost(*parsed);
  return host.isEmpty() ? QStringLiteral("web") : host;
}

}  // namespace varnel::app
