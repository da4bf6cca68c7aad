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
  QString host = pageUrl.host(QUrl::FullyEncoded).toLower();
  while (host.endsWith(u'.')) {
    host.chop(1);
  }
  return !host.isEmpty() && !allowedHosts.contains(host);
}

}  // namespace plugins::adblock
