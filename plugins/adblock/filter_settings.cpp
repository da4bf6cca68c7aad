/*
 * Decides whether a page is filtered; appliesTo() finds an allowed host only if the set was filled
 * through normalizedHost().
 */
#include "plugins/adblock/filter_settings.h"

namespace plugins::adblock {

bool FilterSettings::appliesTo(const QUrl& pageUrl) const {
  if (!enabled) {
    return false;
  }
  const QString scheme = pageUrl.scheme();
  if (scheme != u"http" && scheme != u"https") {
    return false;
  }
  const QString host = normalizedHost(pageUrl.host(QUrl::FullyEncoded));
  return !host.isEmpty() && !allowedHosts.contains(host);
}

QString FilterSettings::normalizedHost(const QString& host) {
  QString lower = host.toLower();
  // Several dots may trail: "A.b.." becomes "a.b".
  while (lower.endsWith(u'.')) {
    lower.chop(1);
  }
  return lower;
}

}  // namespace plugins::adblock
