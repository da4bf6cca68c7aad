/*
 * Decides from the host text alone, without a name lookup, whether it means this machine.
 */
#include "varnel/services/loopback_host.h"

#include "foundation/host_address.h"

#include <QHostAddress>

namespace varnel::services {

bool isLoopbackHost(const QString& host) {
  return host == u"localhost" || host == u"127.0.0.1" || host == u"::1" || host == u"[::1]";
}

bool namesThisMachine(const QString& host) {
  // A host that is no IP literal gives a null address, which matches none of the address tests.
  const QHostAddress address(host);
  return foundation::isLoopbackName(host) || isLoopbackHost(host) || address.isLoopback() ||
         address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6;
}

}  // namespace varnel::services
