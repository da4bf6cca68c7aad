#pragma once

#include "host/linux/profile_lock_failure.h"

#include <optional>
#include <string>

namespace host::linux {

// Sets HOME to the user's home folder from the password database when it is not set, as in a start from a
// bare environment (env -i): every reader of HOME, Qt and the web engine included, then finds the user's
// folders where a start from a login shell does. Call it first, before any thread starts.
void fillHomeFromPasswordDatabase();

// The folder for the hand-off socket: "varnel" in $XDG_RUNTIME_DIR, or, when that is not set or no
// private folder can be made there, "varnel/run" in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share). Created when missing; nothing when neither can be made private, and then `failure`,
// when given, says why the second cannot (see ensurePrivateFolder).
std::optional<std::string> privateRuntimeFolder(ProfileLockFailure* failure = nullptr);

// The folder of the user's preferences, which the profile lock guards; created private when missing.
// Nothing when it cannot be made private, and then `failure`, when given, says why.
std::optional<std::string> privateProfileFolder(ProfileLockFailure* failure = nullptr);

// Makes sure path is a real folder (not a symbolic link) owned by this user that nobody else can open,
// creating it and its missing parents, itself with mode 0700, and narrowing our own folder's mode when
// it is wider. False when that fails, it belongs to someone else or is not a folder; `failure`, when
// given, then names the folder at fault (path or a parent) and why.
bool ensurePrivateFolder(const std::string& path, ProfileLockFailure* failure = nullptr);

}  // namespace host::linux
