#pragma once

#include "host/linux/hand_off_client.h"
#include "host/linux/profile_lock_failure.h"

#include <chrono>
#include <string>

namespace host::linux {

// One running instance per profile. The lock is an exclusive advisory lock on a file beside the
// preferences it guards, so two starts that would share them meet at the same lock whatever else their
// environments say; the system drops it when its owner ends in any way, so a lock left by a crashed
// instance is simply taken over, as an abandoned mutex would be. The owner's hand-off socket lives in
// its own private runtime folder; the owner writes the socket's path into the lock file, where a later
// start reads it. A second socket beside the lock file serves when the runtime folder went with the
// session that made it.
class ProfileInstanceLock {
 public:
  enum class State {
    noLock,         // the lock cannot be taken safely
    owned,          // this process is the running instance
    heldElsewhere,  // another process of this user is
  };

  // profileFolder: the private folder of the preferences; runtimeFolder: the private runtime folder for
  // this process's socket. Either empty gives no lock.
  ProfileInstanceLock(std::string profileFolder, std::string runtimeFolder);
  ~ProfileInstanceLock();
  ProfileInstanceLock(const ProfileInstanceLock&) = delete;
  ProfileInstanceLock& operator=(const ProfileInstanceLock&) = delete;

  State state() const;
  // Why there is no lock, when both folders were given.
  const ProfileLockFailure& failure() const;
  // The owner's socket: this process's own when it owns the lock, else the one the owner wrote into the
  // lock file (empty while it has not, or when what is there is not an absolute socket path).
  std::string socketPath() const;
  // The owner's second socket, beside the lock file: a later start that finds the lock finds it too,
  // whatever became of the runtime folder the owner started with. A folder whose path is too long for a
  // socket address is reached through this process's handle on it. Empty without a lock.
  std::string lockFolderSocketPath() const;

  // Hands the link (the empty address: only raise the window) to the running instance: looks for one of
  // its two hand-off sockets every 50 ms until timeout, then sends once and waits for the answer until the
  // timeout is up, and 2 s at least. No answer at once when this process has no lock or owns it, or when
  // the link's text is none a hand-off carries (isHandOffText).
  HandOffOutcome forwardToRunningInstance(const BrowserLink& link, std::chrono::milliseconds timeout) const;

 private:
  std::string ownSocketPath() const;
  std::string writtenSocketPath() const;

  std::string profileFolder_;
  std::string runtimeFolder_;
  ProfileLockFailure failure_;
  int fd_ = -1;
  // The profile folder, held open while the lock is.
  int folderFd_ = -1;
  bool ownsLock_ = false;
  // This process's socket in the runtime folder, while it owns the lock.
  std::string ownSocket_;
};

}  // namespace host::linux
