#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace adblock {

inline constexpr std::size_t kMaxAllowedHosts = 1000;

// One allowed host in its stored form (white space and trailing dots removed, ASCII lower case), or nothing
// when it is not a plain host name or IPv4 address.
std::optional<std::string> normaliseAllowedHost(std::string_view element);

// The hosts of a JSON array of host names, or nothing when the text is not such an array, holds more than
// 1,000 elements, or any element is not a valid host: one bad element refuses the whole list.
std::optional<std::set<std::string>> parseAllowedHosts(std::string_view json);

}  // namespace adblock
