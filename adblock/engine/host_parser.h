#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace adblock::engine {

// The host of a special URL's authority, percent-decoded and brought to its canonical ASCII form (lower case,
// punycode, IPv4 in dotted decimal, IPv6 compressed in brackets), or nothing when it is not a valid host.
std::optional<std::string> parseHost(std::string_view input);
// The same into out, reusing its buffer; false when it is not a valid host.
bool parseHost(std::string_view input, std::string& out);

// RFC 3492 encoding of one label that holds non-ASCII characters, without the "xn--" prefix; nothing for
// invalid UTF-8 or a label too long to encode.
std::optional<std::string> punycodeEncode(std::string_view utf8Label);

}  // namespace adblock::engine
