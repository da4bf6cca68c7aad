#include "host/linux/profile_instance_lock.h"

#include "host/forward_url.h"
#include "host/host_names.h"
#include "host/linux/hand_off_client.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace host::linux {

namespace {

constexpr std::chrono::milliseconds kSearchInterval{50};
constexpr std::chrono::milliseconds kSendLimit{2000};
// What fits in a local socket address, without its final NUL.
constexpr std::size_t kMaxSocketPathBytes = sizeof(sockaddr_un::sun_path) - 1;

// The lock file must be this user's own ordinary file; a symbolic link or someone else's file is
// refused rather than followed. `failure` says why not.
int openLockFile(const std::string& folder, const std::string& path, ProfileLockFailure& failure) {
  using Reason = ProfileLockFailure::Reason;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    struct stat info {};
    failure = lockFileFailure(folder, path, error, ::lstat(path.c_str(), &info) == 0 ? 0 : errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    failure = failureFromError(path, false, errno);
  } else if (!S_ISREG(info.st_mode)) {
    failure = {Reason::notOrdinary, path, false, {}};
  } else if (info.st_uid != ::geteuid()) {
    failure = {Reason::anotherUsers, path, false, {}};
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

// The lock file holds the owner's process id and its socket's path, one per line.
void writeOwner(int fd, const std::string& socketPath) {
  const std::string owner = std::to_string(::getpid()) + "\n" + socketPath + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, owner.data(), owner.size(), 0);
  }
}

}  // namespace

ProfileInstanceLock::ProfileInstanceLock(std::string profileFolder, std::string runtimeFolder)
    : profileFolder_(std::move(profileFolder)), runtimeFolder_(std::move(runtimeFolder)) {
  if (profileFolder_.empty() || runtimeFolder_.empty()) {
    return;
  }
  const std::string path = profileFolder_ + "/" + kProfileLockName + ".lock";
  fd_ = openLockFile(profileFolder_, path, failure_);
  if (fd_ < 0) {
    return;
  }
  folderFd_ = ::open(profileFolder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  int result = 0;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    ownsLock_ = true;
    ownSocket_ = ownSocketPath();
    writeOwner(fd_, ownSocket_);
  } else if (errno != EWOULDBLOCK) {
    failure_ = failureFromError(path, false, errno);
    ::close(fd_);
    fd_ = -1;
  }
}

ProfileInstanceLock::~ProfileInstanceLock() {
  if (folderFd_ >= 0) {
    ::close(folderFd_);
  }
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
  switch (state()) {
    case State::owned:
      return ownSocket_;
    case State::heldElsewhere:
      return writtenSocketPath();
    case State::noLock:
      break;
  }
  return {};
}

const ProfileLockFailure& ProfileInstanceLock::failure() const { return failure_; }

std::string ProfileInstanceLock::lockFolderSocketPath() const {
  if (state() == State::noLock) {
    return {};
  }
  const std::string name = std::string(kMainWindowName) + ".sock";
  if (std::string path = profileFolder_ + "/" + name; path.size() <= kMaxSocketPathBytes) {
    return path;
  }
  // The system resolves this short address through the folder this process holds open, so it names the
  // same socket file as the long path, in the same private folder.
  return folderFd_ < 0 ? std::string() : "/proc/self/fd/" + std::to_string(folderFd_) + "/" + name;
}

// Profiles of one user (another $XDG_CONFIG_HOME each) may share one runtime folder: each owner's socket
// there is named after its profile folder, so one never answers for another nor removes its socket. The
// name only has to differ between profiles: a later start reads it from the lock file.
std::string ProfileInstanceLock::ownSocketPath() const {
  char* resolved = ::realpath(profileFolder_.c_str(), nullptr);
  const std::string folder = resolved != nullptr ? resolved : profileFolder_;
  std::free(resolved);
  std::uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
  for (const char c : folder) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  char digits[17] = {};
  std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(hash));
  return runtimeFolder_ + "/" + kMainWindowName + "-" + digits + ".sock";
}

// The second line of the lock file. Only this user can write the file, and the client still checks
// that whoever listens there is this user.
std::string ProfileInstanceLock::writtenSocketPath() const {
  char buffer[kMaxSocketPathBytes + 64] = {};
  const ssize_t count = ::pread(fd_, buffer, sizeof(buffer), 0);
  if (count <= 0) {
    return {};
  }
  const std::string_view text(buffer, static_cast<std::size_t>(count));
  const std::size_t start = text.find('\n');
  const std::size_t end = start == std::string_view::npos ? start : text.find('\n', start + 1);
  if (end == std::string_view::npos) {
    return {};
  }
  const std::string_view path = text.substr(start + 1, end - start - 1);
  if (path.empty() || path.front() != '/' || path.size() > kMaxSocketPathBytes ||
      path.find('\0') != std::string_view::npos) {
    return {};
  }
  return std::string(path);
}

HandOffOutcome ProfileInstanceLock::forwardToRunningInstance(const BrowserLink& link,
                                                             std::chrono::milliseconds timeout) const {
  const bool onlyRaises = link.kind == BrowserLink::Kind::open && link.text.empty();
  if (state() != State::heldElsewhere || (!onlyRaises && !isHandOffText(link.text))) {
    return HandOffOutcome::noAnswer;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Read again each time: an owner that has just started may not have written its socket yet.
    for (const std::string& path : {socketPath(), lockFolderSocketPath()}) {
      if (const int fd = path.empty() ? -1 : connectToRunningInstance(path); fd >= 0) {
        // The system takes the connection as soon as the owner listens, but the owner answers from its
        // UI thread, which its own start-up can keep busy for seconds: the answer may take the rest of
        // the search time.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return sendHandOff(fd, link, std::max(kSendLimit, left));
      }
    }
    std::this_thread::sleep_for(kSearchInterval);
    if (std::chrono::steady_clock::now() >= deadline) {
      return HandOffOutcome::noAnswer;
    }
  }
}

}  // namespace host::linux
