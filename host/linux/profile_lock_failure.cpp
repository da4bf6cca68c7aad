/*
 * Turns a refused profile lock into a reason and then into one sentence for the user.
 * failureFromError and lockFileFailure sort the system error numbers and decide whether the folder
 * or the lock file is at fault; profileLockFailureText later joins what is wrong with what to do.
 * The two halves share only the ProfileLockFailure value, so its reason and folder fields alone
 * choose the wording, and a new reason needs a case in both whatIsWrong and whatToDo.
 */
#include "host/linux/profile_lock_failure.h"

#include "foundation/disk_refusal.h"
#include "host/host_names.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace host::linux {

namespace {

constexpr char kThenStart[] = ", then start Varnel again.";

ProfileLockFailure::Reason reasonFor(int error) {
  using Reason = ProfileLockFailure::Reason;
  // Disk faults are sorted out first, by the shared helper; only an error it does not count as one
  // reaches the switch.
  if (const std::optional<foundation::DiskFault> fault = foundation::diskFault(error)) {
    return *fault == foundation::DiskFault::full ? Reason::diskFull : Reason::readOnlyDisk;
  }
  switch (error) {
    case EACCES:
    case EPERM:
      return Reason::noAccess;
    // A symbolic link refused, a folder or a socket where the lock file belongs.
    case ELOOP:
    case EISDIR:
    case ENXIO:
      return Reason::notOrdinary;
    default:
      return Reason::systemError;
  }
}

// Meant for the two disk reasons only: any reason other than diskFull gets the read-only words.
foundation::DiskFaultWords diskWords(ProfileLockFailure::Reason reason) {
  return foundation::diskFaultWords(reason == ProfileLockFailure::Reason::diskFull
                                        ? foundation::DiskFault::full
                                        : foundation::DiskFault::readOnly);
}

// What is wrong, after the path.
std::string whatIsWrong(const ProfileLockFailure& failure) {
  using Reason = ProfileLockFailure::Reason;
  switch (failure.reason) {
    case Reason::diskFull:
    case Reason::readOnlyDisk:
      return std::string(" cannot be ") + diskWords(failure.reason).cannotBe + ": " +
             diskWords(failure.reason).what;
    case Reason::noAccess:
      return " cannot be used: your user has no right to write to it";
    case Reason::closed:
      return " cannot be used: your user has no right to look inside it";
    case Reason::anotherUsers:
      return " belongs to another user, perhaps from a start with sudo";
    case Reason::notOrdinary:
      return failure.folder ? " is not a folder of its own (it is a link or a file)"
                            : " is not an ordinary file";
    // Leaves the switch for the return below, the only place that uses systemText.
    case Reason::systemError:
      break;
  }
  return " cannot be used: " + failure.systemText;
}

// What the user can do. The lock file holds nothing worth keeping: the next start makes it again.
std::string whatToDo(const ProfileLockFailure& failure) {
  using Reason = ProfileLockFailure::Reason;
  switch (failure.reason) {
    case Reason::diskFull:
    case Reason::readOnlyDisk:
      return diskWords(failure.reason).remedy;
    case Reason::noAccess:
      return failure.folder ? "Give your user write access to it" : "Remove the file";
    case Reason::closed:
      return "Give your user access to it";
    case Reason::anotherUsers:
      return failure.folder ? "Make your user its owner again" : "Remove the file";
    case Reason::notOrdinary:
      return failure.folder ? "Put a folder in its place" : "Remove it";
    case Reason::systemError:
      break;
  }
  return "Check it";
}

}  // namespace

// The system's words are kept for every error, though the sentence shows them only for
// systemError.
ProfileLockFailure failureFromError(std::string path, bool folder, int error) {
  std::string text = std::strerror(error);
  // Inside the sentence: "no space left on device".
  if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
    text.front() = static_cast<char>(text.front() - 'A' + 'a');
  }
  return {reasonFor(error), std::move(path), folder, std::move(text)};
}

ProfileLockFailure lockFileFailure(std::string folder, std::string file, int openError, int lstatError) {
  const bool refused = openError == EACCES || openError == EPERM;
  // EACCES from lstat means the folder cannot be searched, so whether the file exists is unknown
  // and the folder is named, with no system text.
  if (refused && lstatError == EACCES) {
    return {ProfileLockFailure::Reason::closed, std::move(folder), true, {}};
  }
  // With openError EACCES, an lstatError of ENOENT means the file is missing and could not be
  // made, so the folder is blamed; 0 means the file is there and is itself what refuses. Any other
  // open error, such as EISDIR, stays with the file whatever lstat said.
  return refused && lstatError == ENOENT ? failureFromError(std::move(folder), true, openError)
                                         : failureFromError(std::move(file), false, openError);
}

// For a file /p/lock that is notOrdinary, the part after the fixed opening reads "/p/lock is not
// an ordinary file. Remove it", and kThenStart ends the sentence.
std::string profileLockFailureText(const ProfileLockFailure& failure) {
  return std::string(kProfileLockFailedText) + " " + failure.path + whatIsWrong(failure) + ". " +
         whatToDo(failure) + kThenStart;
}

}  // namespace host::linux
