/*
 * Checks an address before making a link of it, and works out the host name to show by parsing the
 * stored address again on each call.
 */
#include "varnel/agent/answer_link.h"

#include "foundation/url.h"

#include <QUrl>

namespace varnel::agent {

QString AnswerLink::domain() const {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  return parsed ? foundation::shownHost(*parsed) : QString();
}

std::optional<AnswerLink> AnswerLink::make(const QString& url, const QString& title) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  if (!parsed) return std::nullopt;
  const QString scheme = parsed->scheme();
  const QString host = foundation::urlHost(*parsed);
  // QUrl reports the scheme in lower case, so an address typed with HTTPS passes too.
  if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || host.isEmpty() ||
      !parsed->userInfo().isEmpty()) {
    return std::nullopt;
  }
  // The address is stored as it was given, not as the parser would rewrite it.
  return AnswerLink{url, title.isEmpty() ? foundation::shownHost(*parsed) : title};
}

}  // namespace varnel::agent
