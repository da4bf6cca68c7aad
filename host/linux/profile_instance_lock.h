#pragma once

#include <chrono>
#include <string>

namespace host::linux {

// One running instance per user. The lock is an exclusive advisory lock on a file in the user's private
// runtime folder; the system drops it when its owner ends in any way, so a lock left by a crashed
// instance is simply taken over, as an abandoned mutex would be. The hand-off socket of the running
// instance's main window lives in the same folder.
class ProfileInstanceLock {
 public:
  enum class State {
    noLock,         // the lock cannot be taken safely
    owned,          // this process is the running instance
    heldElsewhere,  // another process of this user is
  };

  // folder: the private runtime folder; empty gives no lock.
  explicit ProfileInstanceLock(std::string folder);
  ~ProfileInstanceLock();
  ProfileInstanceLock(const ProfileInstanceLock&) = delete;
  ProfileInstanceLock& operator=(const ProfileInstanceLock&) = delete;

  State state() const;
  std::string socketPath() const;

  // Hands url (empty: only raise the window) to the running instance: looks for its hand-off socket
  // every 50 ms until timeout, then sends once with a 2 s limit. True only when the instance accepted.
  // Refuses at once when this process has no lock or owns it, or when the URL is not forwardable.
  bool forwardToRunningInstance(const std::string& url, std::chrono::milliseconds timeout) const;

 private:
  std::string folder_;
  int fd_ = -1;
  bool ownsLock_ = false;
};

}  // namespace host::linux
