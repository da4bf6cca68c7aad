/*
 * Asks the kernel who is at the other end of a local socket and compares the answer with this
 * process's effective user; unreadable credentials count as no match.
 */
#include "host/linux/peer_credentials.h"

#include <sys/socket.h>
#include <unistd.h>
#include <optional>

namespace host::linux {

namespace {

std::optional<ucred> peerCredentials(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof(credentials)) {
    return std::nullopt;
  }
  return credentials;
}

}  // namespace

bool isSameUser(int fd) {
  const std::optional<ucred> credentials = peerCredentials(fd);
  return credentials && credentials->uid == ::geteuid();
}

// A process id of 0 means the peer has none visible in this PID namespace.
bool isSameUserElsewhere(int fd) {
  const std::optional<ucred> credentials = peerCredentials(fd);
  return credentials && credentials->uid == ::geteuid() && credentials->pid != 0 &&
         credentials->pid != ::getpid();
}

}  // namespace host::linux
