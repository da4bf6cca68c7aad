/*
 * Turns compile-time settings into a struct, checks that they can be used and derives a storage
 * key from the endpoint.
 */
#include "varnel/services/search_measurement_settings.h"

#include <QCryptographicHash>
#include <QUrl>

namespace varnel::services {

SearchMeasurementSettings SearchMeasurementSettings::build() {
  return {QStringLiteral(VARNEL_MEASUREMENT_ENDPOINT), QStringLiteral(VARNEL_MEASUREMENT_PLATFORM),
          QStringLiteral(VARNEL_MEASUREMENT_CHANNEL), QStringLiteral(VARNEL_APP_VERSION)};
}

bool SearchMeasurementSettings::hasValidOrigin() const {
  const QUrl url(endpoint, QUrl::StrictMode);
  // A path of just "/" passes like no path at all, but "/v1" is refused.
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
      url.hasFragment() || !(url.path().isEmpty() || url.path() == u"/")) {
    return false;
  }
  if (url.scheme() == u"https") {
    return true;
  }
  const QString host = url.host();
  // QUrl returns an IPv6 host without its brackets, hence "::1".
  return url.scheme() == u"http" && (host == u"localhost" || host == u"127.0.0.1" || host == u"::1");
}

bool SearchMeasurementSettings::configured() const {
  return hasValidOrigin() && (platform == u"android" || platform == u"windows" || platform == u"linux");
}

// Hashes the endpoint's exact text, so adding a trailing "/" gives another key although both
// spellings are valid.
QString SearchMeasurementSettings::queueKey() const {
  return QStringLiteral("varnel_measurement_v1_") +
         QString::fromLatin1(QCryptographicHash::hash(endpoint.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace varnel::services
