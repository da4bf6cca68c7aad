#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace adblock::engine {

// The parts of an absolute URL that filtering needs, parsed the way browsers parse addresses: the scheme and
// host in their canonical form, and the URL rebuilt around them so that host anchors in filters see the same
// host.
struct ParsedUrl {
  std::string scheme;
  // Lower-case ASCII: domains in punycode, IPv4 in dotted decimal, IPv6 in brackets; empty for a URL without
  // host. A special URL's host loses one trailing dot, so that filters see the name they are written for.
  std::string host;
  // scheme "://" host [":" port] path-and-query, without user information and fragment.
  std::string href;
  std::size_t hostBegin = 0;
};

std::optional<ParsedUrl> parseUrl(std::string_view text);
// The same into url, whose buffers are reused: a caller that parses many URLs allocates only while they grow.
// False when the text does not parse; url is then unspecified.
bool parseUrl(std::string_view text, ParsedUrl& url);

// The host of an http or https URL with its trailing dots removed, or nothing for any other URL.
std::optional<std::string> httpHostOf(std::string_view text);
// The same as a view into url.
std::optional<std::string_view> httpHostView(const ParsedUrl& url);

}  // namespace adblock::engine
