/*
 * Creates record ids and decides which addresses automations accept.
 */
#include "varnel/services/automation_id.h"

#include "foundation/time.h"
#include "foundation/url.h"

#include <QRandomGenerator>

namespace varnel::services {

QString newAutomationId() {
  const qint64 micros = foundation::Time::now().microsecondsSinceEpoch();
  // The bound is exclusive, so the random part has at most six base 36 digits; it separates ids
  // created within the same microsecond.
  const quint32 random = QRandomGenerator::system()->bounded(quint32{1} << 30);
  return QString::number(micros, 36) + QLatin1Char('-') + QString::number(random, 36);
}

bool isAutomationUrl(const QString& text) {
  const auto url = foundation::parseUrl(text);
  if (!url) return false;
  const QString scheme = url->scheme().toLower();
  if (scheme != u"https" && scheme != u"http") return false;
  // Any user info, even a name without a password, rejects the address.
  return !foundation::urlHost(*url).isEmpty() && url->userInfo().isEmpty();
}

}  // namespace varnel::services
