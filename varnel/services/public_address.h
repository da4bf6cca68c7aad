#pragma once

#include "foundation/provider_container.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace varnel::services {

// The addresses a host name resolves to; none when it does not resolve.
using HostResolver = std::function<QCoro::Task<QList<QHostAddress>>(QString host)>;

// The addresses the system's resolver gives for `host` now, never an answer kept from an earlier lookup:
// a name may answer a public address once and this machine a moment later. An address literal resolves
// to itself.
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

// Whether a research run, with nobody watching, may open or read the page at `url`: a web address whose
// host reachesOnlyPublicAddresses, or one on the cloud's own port on this machine (its search page, in a
// build made against a local stand-in) while the user's own program holds that port.
QCoro::Task<bool> isPublicResearchPage(QString url, HostResolver resolve);

// Why a start page of research that will run with nobody watching is refused, in the user's words: not a
// web address, or a host of this machine or the local network, "Research needs a valid public webpage.";
// a name with no address now (mistyped, or the device is offline), kNoAddressFound. Nothing when every
// address of its host is public.
inline const QString kNoAddressFound = QStringLiteral(
    "No address was found for this website's name. Check the address and your internet connection.");
QCoro::Task<std::optional<QString>> startPageRefusal(QString url, HostResolver resolve);

// Raises FormatError with the startPageRefusal, if any: the check of a research task's start page when it
// is saved.
QCoro::Task<> requirePublicStartPage(QString url, HostResolver resolve);

}  // namespace varnel::services
