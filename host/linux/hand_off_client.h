#pragma once

#include <chrono>
#include <string>

namespace host::linux {

// Connects to the hand-off socket at path, accepting only a listener of this user in another process.
// Returns the connected descriptor or -1.
int connectToRunningInstance(const std::string& path);

// Sends the hand-off message for url on a connected descriptor and waits for the one-byte answer, all
// within limit. True only when the answer is "accepted"; an instance whose answer comes later does not
// take the URL. Closes the descriptor.
bool sendHandOff(int fd, const std::string& url, std::chrono::milliseconds limit);

}  // namespace host::linux
