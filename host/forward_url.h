#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr std::size_t kMaxForwardUrlBytes = 16384;

// Whether a later start may hand this text to the running instance: 1 to 16,384 bytes of valid UTF-8
// starting with "http://" or "https://" (any letter case), without controls, space, '"', '\' or DEL,
// that a tab can open (foundation::webUrl: a host, no user information, a port from 1 to 65535).
bool isForwardableUrl(std::string_view url);

// The URL a later start hands over: the only argument when it is forwardable, otherwise the empty
// string, which only raises the running window.
std::string chooseForwardUrl(const std::vector<std::string>& arguments);

}  // namespace host
