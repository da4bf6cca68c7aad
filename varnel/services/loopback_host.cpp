#include "varnel/services/loopback_host.h"

#include <QHostAddress>

namespace varnel::services {

bool isLoopbackHost(const QString& host) {
  return host == u"localhost" || host == u"127.0.0.1" || host == u"::1" || host == u"[::1]";
}

bool isLoopbackName(const QString& host) {
  const QString name = host.endsWith(QLatin1Char('.')) ? host.chopped(1) : host;
  return name == u"localhost" || name.endsWith(QStringLiteral(".localhost"));
}

bool namesThisMachine(const QString& host) {
  return isLoopbackName(host) || isLoopbackHost(host) || QHostAddress(host).isLoopback();
}

}  // namespace varnel::services
