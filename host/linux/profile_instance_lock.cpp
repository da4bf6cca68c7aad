#include "host/linux/profile_instance_lock.h"

#include "host/forward_url.h"
#include "host/host_names.h"
#include "host/linux/hand_off_client.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <thread>

namespace host::linux {

namespace {

constexpr std::chrono::milliseconds kSearchInterval{50};
constexpr std::chrono::milliseconds kSendLimit{2000};

// The lock file must be this user's own ordinary file; a symbolic link or someone else's file is
// refused rather than followed.
int openLockFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void writeOwner(int fd) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
}

}  // namespace

ProfileInstanceLock::ProfileInstanceLock(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) {
    return;
  }
  fd_ = openLockFile(folder_ + "/" + kProfileLockName + ".lock");
  if (fd_ < 0) {
    return;
  }
  int result = 0;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    ownsLock_ = true;
    writeOwner(fd_);
  } else if (errno != EWOULDBLOCK) {
    ::close(fd_);
    fd_ = -1;
  }
}

ProfileInstanceLock::~ProfileInstanceLock() {
  if (fd_ < 0) {
    return;
  }
  if (ownsLock_) {
    ::flock(fd_, LOCK_UN);
  }
  ::close(fd_);
}

ProfileInstanceLock::State ProfileInstanceLock::state() const {
  if (fd_ < 0) {
    return State::noLock;
  }
  return ownsLock_ ? State::owned : State::heldElsewhere;
}

std::string ProfileInstanceLock::socketPath() const {
  return folder_.empty() ? std::string() : folder_ + "/" + kMainWindowName + ".sock";
}

bool ProfileInstanceLock::forwardToRunningInstance(const std::string& url,
                                                   std::chrono::milliseconds timeout) const {
  if (state() != State::heldElsewhere || (!url.empty() && !isForwardableUrl(url))) {
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (const int fd = connectToRunningInstance(socketPath()); fd >= 0) {
      return sendHandOff(fd, url, kSendLimit);
    }
    std::this_thread::sleep_for(kSearchInterval);
    if (std::chrono::steady_clock::now() >= start + timeout) {
      return false;
    }
  }
}

}  // namespace host::linux
