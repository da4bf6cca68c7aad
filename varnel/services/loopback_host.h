#pragma once

#include <QString>

namespace varnel::services {

// "localhost", "127.0.0.1", "::1" or "[::1]": the hosts that plain http may be used with, since the
// traffic never leaves the machine.
bool isLoopbackHost(const QString& host);

}  // namespace varnel::services
