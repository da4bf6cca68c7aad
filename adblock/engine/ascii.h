#pragma once

#include <algorithm>
#include <string_view>

namespace adblock::engine {

// Filter syntax, schemes, methods and host names fold case in ASCII only; every other byte, UTF-8 included,
// stays as it is.
constexpr char toLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text equals lowerWord, a word already in lower case, whatever the ASCII case of text.
inline bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lowerWord) {
  return std::equal(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
                    [](char a, char b) { return toLowerAscii(a) == b; });
}

}  // namespace adblock::engine
