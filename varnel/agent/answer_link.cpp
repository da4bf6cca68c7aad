#include "varnel/agent/answer_link.h"

#include "foundation/url.h"

#include <QUrl>

namespace varnel::agent {

namespace {

QString withoutWww(QString host) {
  if (const qsizetype at = host.indexOf(QLatin1String("www.")); at >= 0) host.remove(at, 4);
  return host;
}

}  // namespace

QString AnswerLink::domain() const {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  return parsed ? withoutWww(foundation::urlHost(*parsed)) : QString();
}

std::optional<AnswerLink> AnswerLink::make(const QString& url, const QString& title) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  if (!parsed) return std::nullopt;
  const QString scheme = parsed->scheme();
  const QString host = foundation::urlHost(*parsed);
  if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || host.isEmpty() ||
      !parsed->userInfo().isEmpty()) {
    return std::nullopt;
  }
  return AnswerLink{url, title.isEmpty() ? withoutWww(host) : title};
}

}  // namespace varnel::agent
