#pragma once

#include <QString>

#include <optional>

namespace foundation {

// The host and port of an http, https, ws or wss address read the way browsers read them, where QUrl
// reads them differently: escapes in the host are decoded ("%31%32%37.0.0.1" is 127.0.0.1), a host that
// ends in a number is an IPv4 address in any of the forms browsers take ("0x7f.1", "2130706433",
// "0177.0.0.1") and anything else ending in a number is no host ("1.2.3.4.5", "256.0.0.1", "foo.09").

// The host in lower-case ASCII, an IPv4 address in dotted decimal; nothing when it cannot be a host.
// IPv6 literals in brackets are left to the caller.
std::optional<QString> readWebHost(const QString& host);

// The port written after the host: nothing when it holds anything but digits or names a port past
// 65535 (never wrapped); -1 when it is empty, which browsers read as no port.
std::optional<int> readWebPort(const QString& port);

}  // namespace foundation
