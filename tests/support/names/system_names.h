#pragma once

#include <QString>

namespace test {

// Stands in for the system's resolver, in this process and while it lives, for the names a test gives
// it: the lookups the app makes (getaddrinfo, under QHostInfo) answer what the test set last, so a name
// can answer one address and then another, as a name served with a short lifetime may. Other names are
// looked up as usual. The web engine's own lookups are not answered here when they go through a proxy.
class SystemNames {
 public:
  SystemNames();
  ~SystemNames();
  SystemNames(const SystemNames&) = delete;
  SystemNames& operator=(const SystemNames&) = delete;

  // From now on `name` resolves to `address` (an IPv4 or IPv6 literal).
  void answer(const QString& name, const QString& address);
};

}  // namespace test
