#include "host/linux/private_folder.h"

#include "foundation/preferences/file_preference_store.h"

#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace host::linux {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool fail(ProfileLockFailure* failure, ProfileLockFailure why) {
  if (failure != nullptr) {
    *failure = std::move(why);
  }
  return false;
}

// A folder this user may not make is the fault of the folder it would be made in.
bool makeFolder(const std::string& path, ProfileLockFailure* failure) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    return true;
  }
  const int error = errno;
  const bool refused = error == EACCES || error == EPERM;
  return fail(failure,
              failureFromError(refused ? path.substr(0, std::max<std::size_t>(path.rfind('/'), 1)) : path,
                               true, error));
}

// The parents of a private folder may be shared, but must exist.
bool makeParents(const std::string& path, ProfileLockFailure* failure) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (!makeFolder(path.substr(0, slash), failure)) {
      return false;
    }
  }
  return true;
}

}  // namespace

void fillHomeFromPasswordDatabase() {
  if (!environment("HOME").empty()) {
    return;
  }
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    ::setenv("HOME", found->pw_dir, 1);
  }
}

bool ensurePrivateFolder(const std::string& path, ProfileLockFailure* failure) {
  using Reason = ProfileLockFailure::Reason;
  if (path.empty() || path.front() != '/') {
    return fail(failure, {Reason::systemError, path, true, "the path is not absolute"});
  }
  if (!makeParents(path, failure) || !makeFolder(path, failure)) {
    return false;
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return fail(failure, failureFromError(path, true, errno));
  }
  if (!S_ISDIR(info.st_mode)) {
    return fail(failure, {Reason::notOrdinary, path, true, {}});
  }
  if (info.st_uid != ::geteuid()) {
    return fail(failure, {Reason::anotherUsers, path, true, {}});
  }
  if ((info.st_mode & 0077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
    return fail(failure, failureFromError(path, true, errno));
  }
  return true;
}

std::optional<std::string> privateProfileFolder(ProfileLockFailure* failure) {
  const QString preferences = foundation::FilePreferenceStore::defaultPath();
  const std::string folder = QFile::encodeName(QFileInfo(preferences).absolutePath()).toStdString();
  if (!ensurePrivateFolder(folder, failure)) {
    return std::nullopt;
  }
  return folder;
}

std::optional<std::string> privateRuntimeFolder(ProfileLockFailure* failure) {
  // A shell can outlive its session: the session's runtime folder, and the message bus in it, are gone
  // then and cannot be made again, or the folder is another user's after su. The data folder serves
  // instead, as where no session folder is set.
  if (const std::string runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty()) {
    if (const std::string folder = runtime + "/varnel"; ensurePrivateFolder(folder)) {
      return folder;
    }
  }
  std::string data = environment("XDG_DATA_HOME");
  if (data.empty()) {
    const std::string home = environment("HOME");
    if (home.empty()) {
      fail(failure, {ProfileLockFailure::Reason::systemError, "~/.local/share/varnel/run", true,
                     "no home folder is known"});
      return std::nullopt;
    }
    data = home + "/.local/share";
  }
  const std::string folder = data + "/varnel/run";
  if (!ensurePrivateFolder(folder, failure)) {
    return std::nullopt;
  }
  return folder;
}

}  // namespace host::linux
