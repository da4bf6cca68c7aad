#include "varnel/services/loopback_host.h"

namespace varnel::services {

bool isLoopbackHost(const QString& host) {
  return host == u"localhost" || host == u"127.0.0.1" || host == u"::1" || host == u"[::1]";
}

}  // namespace varnel::services
