#pragma once

#include <cstdint>
#include <string_view>

namespace adblock::engine {

// Adblock Plus patterns without their anchors: "*" matches any run of characters and "^" one separator (any
// character but a letter, a digit or one of "_-.%") or the end of the URL; every other character matches
// itself.

// True when pattern matches url starting exactly at position start; with endAnchored it must also end at the
// end.
bool globMatchesAt(std::string_view pattern, std::string_view url, std::size_t start, bool endAnchored);

// How a floating pattern is looked for, worked out once when its filter is compiled: the length of the
// literal it begins with (up to the first "*" or "^", at most 255 bytes) and the byte of that literal least
// common in URLs, which the search hunts for.
struct LiteralSearch {
  std::uint8_t length = 0;
  std::uint8_t pivot = 0;
};
LiteralSearch literalSearchOf(std::string_view pattern);

// True when pattern matches url anywhere.
bool globMatchesAnywhere(std::string_view pattern, std::string_view url, bool endAnchored,
                         LiteralSearch search);

// True when pattern matches starting at the beginning of the host or right after one of its dots.
bool globMatchesAtHostLabel(std::string_view pattern, std::string_view url, std::size_t hostBegin,
                            std::size_t hostEnd, bool endAnchored);

}  // namespace adblock::engine
