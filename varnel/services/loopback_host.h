#pragma once

#include <QString>

namespace varnel::services {

// "localhost", "127.0.0.1", "::1" or "[::1]": the hosts that plain http may be used with, since the
// traffic never leaves the machine.
bool isLoopbackHost(const QString& host);

// Whether a host name (as foundation::urlHost gives it) is this machine without asking any resolver, as
// the web engine reads it: "localhost" or a name under ".localhost", with or without a trailing dot.
bool isLoopbackName(const QString& host);
// A loopback name, "127.0.0.1", "::1" or any other loopback address.
bool namesThisMachine(const QString& host);

}  // namespace varnel::services
