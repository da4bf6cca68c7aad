#pragma once

#include <string_view>
#include <vector>

namespace adblock::engine {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);

// Appends the code points of text to out; false (out unspecified) for invalid UTF-8.
bool decodeUtf8(std::string_view text, std::vector<char32_t>& out);

}  // namespace adblock::engine
