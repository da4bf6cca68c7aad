/*
 * Parses the text once and judges only the parsed parts, so text that does not parse counts as no
 * address.
 */
#include "varnel/agent/web_address.h"

#include "foundation/url.h"

namespace varnel::agent {

bool isAgentWebAddress(const QString& address) {
  const std::optional<QUrl> url = foundation::parseUrl(address);
  if (!url) return false;
  const QString scheme = url->scheme();
  return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url->host().isEmpty() &&
         url->userInfo().isEmpty();
}

}  // namespace varnel::agent
