#include "host/linux/hand_off_client.h"

#include "host/hand_off_frame.h"
#include "host/linux/peer_credentials.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace host::linux {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool waitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, remainingMs(deadline));
    if (ready > 0) {
      return true;
    }
    if (ready == 0 || errno != EINTR) {
      return false;
    }
  }
}

bool writeAll(int fd, const std::string& bytes, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (!waitFor(fd, POLLOUT, deadline)) {
      return false;
    }
    const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
        continue;
      }
      return false;
    }
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

int connectToRunningInstance(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof(address.sun_path)) {
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return -1;
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      !isSameUserElsewhere(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

HandOffOutcome sendHandOff(int fd, const BrowserLink& link, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  HandOffOutcome outcome = HandOffOutcome::noAnswer;
  if (writeAll(fd, encodeHandOff(link), deadline)) {
    waitFor(fd, POLLIN, deadline);
    // From here on the instance cannot deliver an answer, and takes the URL only when its answer got
    // through (see HandOffServer): an answer that came before is still read, one that comes after
    // fails on the instance's side, so the two never disagree on whether the URL was taken.
    ::shutdown(fd, SHUT_RDWR);
    char answer = 0;
    if (::recv(fd, &answer, 1, MSG_DONTWAIT) == 1) {
      outcome = answer == kHandOffAccepted ? HandOffOutcome::taken : HandOffOutcome::refused;
    }
  }
  ::close(fd);
  return outcome;
}

}  // namespace host::linux
