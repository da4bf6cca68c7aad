#pragma once

#include <string>

namespace host::linux {

// Why a start cannot take the profile lock: the folder or file at fault and what is wrong with it, in
// terms the user can act on.
struct ProfileLockFailure {
  enum class Reason {
    diskFull,      // it cannot be created: no room or no quota left on its disk
    readOnlyDisk,  // its disk cannot be written
    noAccess,      // this user may not open or write it
    closed,        // this user may not look inside the folder, so nothing in it can be reached
    anotherUsers,  // it belongs to another user
    notOrdinary,   // a link, a special file or a folder where a file belongs, or no folder where one does
    systemError,   // anything else, in the system's words
  };

  Reason reason = Reason::systemError;
  std::string path;
  // The path names a folder (the profile's or the hand-off socket's), not the lock file.
  bool folder = false;
  // The system's words for a system error.
  std::string systemText;
};

// The failure for a system error number on path.
ProfileLockFailure failureFromError(std::string path, bool folder, int error);

// The failure for a lock file `file` in `folder` that could not be opened with openError, where lstat
// on the file then failed with lstatError (0 when it found the file). A file that may not be made is the
// fault of its folder, and so is one lstat could not even look for: the folder cannot be searched.
ProfileLockFailure lockFileFailure(std::string folder, std::string file, int openError, int lstatError);

// The sentence a failed start shows: what is wrong, with the path, and what the user can do about it.
std::string profileLockFailureText(const ProfileLockFailure& failure);

}  // namespace host::linux
