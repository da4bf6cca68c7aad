#pragma once

#include "host/browser_link.h"

#include <chrono>
#include <string>

namespace host::linux {

// What came of a hand-off: the running instance took the URL, answered that it will not (its window is
// closing, or a flood of URLs already waits), or gave no answer in time or could not be reached.
enum class HandOffOutcome { taken, refused, noAnswer };

// Connects to the hand-off socket at path, accepting only a listener of this user in another process.
// Returns the connected descriptor or -1.
int connectToRunningInstance(const std::string& path);

// Sends the hand-off message for the link on a connected descriptor and waits for the one-byte answer, all
// within limit. An instance whose answer comes later does not take the link. Closes the descriptor.
HandOffOutcome sendHandOff(int fd, const BrowserLink& link, std::chrono::milliseconds limit);

}  // namespace host::linux
