#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace adblock {

inline constexpr std::size_t kMaxSelectorBytes = 4096;
inline constexpr std::size_t kCssBudgetBytes = 262144;

// text as a JSON string literal: quote and backslash escaped, \b \t \n \f \r for those controls, \u00xx for
// the other controls, everything else (the slash, U+007F, U+2028, U+2029, non-ASCII) unchanged.
std::string jsonStringLiteral(std::string_view text);

// The hiding CSS: selectors sorted by their bytes without duplicates, unsafe or oversized ones skipped, cut
// where the budget runs out so that the result is always a prefix of the sorted list.
std::string buildHidingCss(std::vector<std::string> selectors);

// The page script that keeps the style element "__varnel_ad_filter" holding css, on the page at pageUrl only.
std::string buildCosmeticScript(std::string_view pageUrl, std::string_view css);

}  // namespace adblock
