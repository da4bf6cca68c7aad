#pragma once

#include <QString>

namespace varnel::services {

// "localhost", "127.0.0.1", "::1" or "[::1]": the hosts that plain http may be used with, since the
// traffic never leaves the machine.
bool isLoopbackHost(const QString& host);

// A loopback name (foundation::isLoopbackName), "127.0.0.1", "::1" or any other loopback address, or the
// unspecified address ("0.0.0.0", "::"), which a connection on this system takes to this machine.
bool namesThisMachine(const QString& host);

}  // namespace varnel::services
