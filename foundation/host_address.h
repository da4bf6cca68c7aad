#pragma once

#include <QHostAddress>
#include <QString>

namespace foundation {

// Whether an address lies on the public internet: not loopback, private (10/8, 172.16/12, 192.168/16),
// shared (100.64/10), link-local, unique-local, site-local, multicast, unspecified, documentation,
// benchmarking (198.18/15), protocol assignments (192.0.0/24, 2001::/23 with Teredo) or reserved; an
// IPv6 address outside global unicast (2000::/3) is never public. An IPv6 address that carries an IPv4
// one (IPv4-mapped, NAT64 64:ff9b::/96, 6to4 2002::/16) is judged by that IPv4 address. Background page
// reads go only to such addresses, so a saved watch cannot be used to reach the user's router or a
// service on their machine.
bool isPublicAddress(const QHostAddress& address);

// Whether a host name (as foundation::urlHost gives it) is this machine without asking any resolver, as
// the web engine reads it: "localhost" or a name under ".localhost", with or without a trailing dot.
bool isLoopbackName(const QString& host);

// Whether a host (as foundation::urlHost gives it) is written as this machine or a place on the user's
// own network, so that no resolver is asked: a loopback name, or an address literal that is not public.
bool isLocalHostLiteral(const QString& host);

}  // namespace foundation
