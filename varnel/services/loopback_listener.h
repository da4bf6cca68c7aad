#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace varnel::services {

// Who listens on a loopback port. On a machine shared by several users, any of them may listen on the
// optional backend's port; before the browser hands a local service its chats and files, it makes sure
// that service runs as this user (or root).
class LoopbackListener {
 public:
  // Whether every listening socket that accepts connections to the loopback port belongs to `uid` or
  // root, and there is at least one. Reads /proc/net/tcp and /proc/net/tcp6.
  static bool isOwnedBy(quint16 port, uint uid);
  static bool isOwnedByCurrentUser(quint16 port);

  // The same judgement on the text of the two tables.
  static bool isOwnedBy(const QByteArray& tcp, const QByteArray& tcp6, quint16 port, uint uid);
};

}  // namespace varnel::services
