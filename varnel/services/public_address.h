#pragma once

#include "foundation/provider_container.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>

namespace varnel::services {

// Whether an address lies on the public internet: not loopback, private (10/8, 172.16/12, 192.168/16),
// shared (100.64/10), link-local, unique-local, site-local, multicast, unspecified, documentation,
// benchmarking (198.18/15), protocol assignments (192.0.0/24, 2001::/23 with Teredo) or reserved; an
// IPv6 address outside global unicast (2000::/3) is never public. An IPv6 address that carries an IPv4
// one (IPv4-mapped, NAT64 64:ff9b::/96, 6to4 2002::/16) is judged by that IPv4 address. Background page
// reads go only to such addresses, so a saved watch cannot be used to reach the user's router or a
// service on their machine.
bool isPublicAddress(const QHostAddress& address);

// The addresses a host name resolves to; none when it does not resolve.
using HostResolver = std::function<QCoro::Task<QList<QHostAddress>>(QString host)>;

// Resolves through the system (QHostInfo). An address literal resolves to itself.
QCoro::Task<QList<QHostAddress>> resolveHost(QString host);

// The resolver behind the browser's checks of where a background read or run may go (resolveHost);
// tests put a local server in a public site's place through it.
extern const foundation::Provider<HostResolver> hostResolverProvider;

// Whether every address of a host lies on the public internet, for a page the agent is to open with
// nobody watching (the start page of scheduled research, when it is saved and when it runs). A name of
// this machine ("localhost", "*.localhost", also with a trailing dot) is refused before any resolving,
// as the web engine loads those from loopback whatever a resolver says; so is a host for which `resolve`
// (which maps an address literal to itself) finds no address, since the web engine may still find one.
QCoro::Task<bool> reachesOnlyPublicAddresses(QString host, HostResolver resolve);

// Raises FormatError "Research needs a valid public webpage." unless `url` is a web address whose host
// reachesOnlyPublicAddresses: the check of a research task's start page when it is saved.
QCoro::Task<> requirePublicStartPage(QString url, HostResolver resolve);

}  // namespace varnel::services
