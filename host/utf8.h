#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
bool isValidUtf8(std::string_view text);

// One command-line argument as the app receives it: at most its first 32,767 UTF-16 code units, and the
// empty string when the text is not valid UTF-8 or the cut would split a surrogate pair.
std::string argumentUtf8(std::string_view raw);

// Each argument through argumentUtf8.
std::vector<std::string> argumentsUtf8(const std::vector<std::string>& arguments);

}  // namespace host
