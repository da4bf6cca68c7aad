#pragma once

#include <QByteArray>
#include <QUrl>
#include <QtGlobal>

#include <functional>

namespace varnel::services {

// Who listens on a loopback port. On a machine shared by several users, any of them may listen on the
// optional backend's, the measurement service's or a local cloud's port; before every connection to a
// service on this machine the browser makes sure that service runs as this user (or root), so another
// user's process never receives our chats, files or credentials.
class LoopbackListener {
 public:
  // Whether the listener on a loopback port may be trusted: isOwnedByCurrentUser, or a test's stand-in.
  using PortCheck = std::function<bool(quint16 port)>;

  // Whether a connection to `url` may go ahead: always for a host elsewhere; for a host on this machine
  // (a loopback name or address) only while `check` trusts the listener on its port.
  static bool admits(const QUrl& url, const PortCheck& check);

  // Whether every listening socket that accepts connections to the loopback port belongs to `uid` or
  // root, and there is at least one. Reads /proc/net/tcp and /proc/net/tcp6.
  static bool isOwnedBy(quint16 port, uint uid);
  static bool isOwnedByCurrentUser(quint16 port);

  // The same judgement on the text of the two tables.
  static bool isOwnedBy(const QByteArray& tcp, const QByteArray& tcp6, quint16 port, uint uid);
};

}  // namespace varnel::services
