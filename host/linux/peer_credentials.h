#pragma once

namespace host::linux {

// Whether the process at the other end of a connected local socket runs as this process's user and is
// not this process itself (SO_PEERCRED). False when the credentials cannot be read.
bool isSameUserElsewhere(int fd);

// Whether the other end runs as this process's user.
bool isSameUser(int fd);

}  // namespace host::linux
