#pragma once

#include "varnel/services/loopback_listener.h"

#include <QString>
#include <QUrl>

namespace varnel::services {

// The origin of the Olvek cloud API, which also serves the identity endpoints. It is fixed when the
// program is built (the CMake value VARNEL_OLVEK_CLOUD_ORIGIN); an https origin, or http on a loopback
// host.
QUrl olvekCloudOrigin();
// The origin followed by `path` ("/v1/...").
QUrl olvekCloudUrl(const QString& path);
// False while the origin lies under the reserved ".invalid" domain, the default of a build made without
// a cloud of its own: nothing could answer there.
bool hasOlvekCloud();
// Whether a request to the cloud may be sent now. An origin on this machine (a build made to try the
// assistant against a local stand-in) takes sign-in tokens and chats only while its port is held by
// this user's process or root's, checked right before each connection, as the port may change hands.
bool olvekCloudListenerTrusted();
// Whether `url` goes to the cloud's own port on this machine: the cloud is on this machine, and so is
// the address's host, under any of its names ("localhost", "127.0.0.1", "[::1]", ...), with the same port.
bool reachesOlvekCloudPort(const QUrl& url);
// Whether a page at `url` may be opened in a tab now: anywhere but on the cloud's own port, and there
// only while olvekCloudListenerTrusted, since a search typed in the address field carries its words to
// the cloud's search page as a chat carries them to its API.
bool olvekCloudAdmitsPage(const QUrl& url);
// Why nothing went to a cloud on this machine.
extern const QString kUntrustedCloudListener;

// Points every cloud and identity request of the process at another origin while it lives (tests: a
// fake cloud on the loopback interface), with `portCheck` judging who listens there
// (LoopbackListener::isOwnedByCurrentUser when empty). Raises std::invalid_argument for an origin that
// is neither https nor http on a loopback host.
class OlvekCloudOriginOverride {
 public:
  explicit OlvekCloudOriginOverride(const QUrl& origin, LoopbackListener::PortCheck portCheck = {});
  ~OlvekCloudOriginOverride();
  OlvekCloudOriginOverride(const OlvekCloudOriginOverride&) = delete;
  OlvekCloudOriginOverride& operator=(const OlvekCloudOriginOverride&) = delete;

 private:
  QUrl previous_;
  LoopbackListener::PortCheck previousCheck_;
};

}  // namespace varnel::services
