#pragma once

#include <optional>
#include <string>

namespace host::linux {

// Sets HOME to the user's home folder from the password database when it is not set, as in a start from a
// bare environment (env -i): every reader of HOME, Qt and the web engine included, then finds the user's
// folders where a start from a login shell does. Call it first, before any thread starts.
void fillHomeFromPasswordDatabase();

// The folder for the hand-off socket: "varnel" in $XDG_RUNTIME_DIR, or, when that is not set or no
// private folder can be made there, "varnel/run" in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share). Created when missing; nothing when neither can be made private (see ensurePrivateFolder).
std::optional<std::string> privateRuntimeFolder();

// The folder of the user's preferences, which the profile lock guards; created private when missing.
// Nothing when it cannot be made private.
std::optional<std::string> privateProfileFolder();

// Makes sure path is a real folder (not a symbolic link) owned by this user that nobody else can open,
// creating it with mode 0700 when missing and narrowing our own folder's mode when it is wider. False
// when it belongs to someone else or is not a folder.
bool ensurePrivateFolder(const std::string& path);

}  // namespace host::linux
