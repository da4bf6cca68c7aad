#pragma once

#include <string_view>

namespace adblock::engine {

// Adblock Plus patterns without their anchors: "*" matches any run of characters and "^" one separator (any
// character but a letter, a digit or one of "_-.%") or the end of the URL; every other character matches
// itself.

// True when pattern matches url starting exactly at position start; with endAnchored it must also end at the
// end.
bool globMatchesAt(std::string_view pattern, std::string_view url, std::size_t start, bool endAnchored);

// True when pattern matches url anywhere.
bool globMatchesAnywhere(std::string_view pattern, std::string_view url, bool endAnchored);

// True when pattern matches starting at the beginning of the host or right after one of its dots.
bool globMatchesAtHostLabel(std::string_view pattern, std::string_view url, std::size_t hostBegin,
                            std::size_t hostEnd, bool endAnchored);

}  // namespace adblock::engine
