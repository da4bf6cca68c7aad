#pragma once

#include "host/browser_link.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr std::size_t kMaxHandOffTextBytes = 16384;

// Whether a hand-off may carry this text: 1 to 16,384 bytes of valid UTF-8 without a NUL byte.
bool isHandOffText(std::string_view text);

// What a start asks of the browser with its arguments (programArguments: as given, toolkit options taken
// out), read as foundation::readStartArguments reads them: a web address to open, the empty address for a
// plain start, or the sentence that tells why the browser opens nothing, which a start from a script also
// finds on standard error, its exit code then 1. An argument that is no valid UTF-8 is told too
// (foundation::kAddressNotText).
BrowserLink readStartRequest(const std::vector<std::string>& arguments);

}  // namespace host
