#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace adblock::engine {

enum FilterFlag : std::uint32_t {
  kException = 1u << 0,
  kImportant = 1u << 1,
  kMatchCase = 1u << 2,
  kHostAnchor = 1u << 3,
  kStartAnchor = 1u << 4,
  kEndAnchor = 1u << 5,
  kRegex = 1u << 6,
  kThirdParty = 1u << 7,
  kFirstParty = 1u << 8,
  // Exceptions that act on a whole page rather than on one request.
  kDocumentException = 1u << 9,
  kElemHide = 1u << 10,
  kGenericHide = 1u << 11,
  kGenericBlock = 1u << 12,
  kSpecificHide = 1u << 13,
  kHasPositiveDomain = 1u << 14,
};

inline constexpr std::uint32_t kPageLevelFlags =
    kDocumentException | kElemHide | kGenericHide | kGenericBlock | kSpecificHide;

struct ParsedDomain {
  std::string name;
  bool negated = false;
  bool entity = false;
};

struct ParsedNetworkFilter {
  // Without anchors; lower case unless the filter has $match-case. For a regex filter, the expression.
  std::string pattern;
  std::uint32_t flags = 0;
  std::uint32_t types = 0;
  std::uint8_t methods = 0;
  std::uint8_t negatedMethods = 0;
  std::vector<ParsedDomain> domains;
  bool badfilter = false;
  std::string_view line;
};

struct ParsedCosmeticFilter {
  std::string selector;
  bool exception = false;
  std::vector<ParsedDomain> domains;
};

// A line this engine cannot apply, and why ("option redirect", "scriptlet", ...): lines refused for the same
// reason are counted together.
struct RefusedLine {
  std::string reason;
};

// monostate for a comment, a header or a blank line.
using ParsedFilter = std::variant<std::monostate, ParsedNetworkFilter, ParsedCosmeticFilter, RefusedLine>;

// One line of a filter list. Malformed lines, filters with options this engine does not implement, and
// cosmetic forms it does not apply (procedural, scriptlet, HTML filters) are refused, each on its own: a
// filter is applied with all of its options or not at all.
ParsedFilter parseFilterLine(std::string_view line);

// Whether a line is a comment, a header or blank rather than a rule.
bool isCommentLine(std::string_view line);

// The identity of a network filter for $badfilter: its text with option order and the badfilter option itself
// taken out, so that "x$badfilter,image" names "x$image".
std::string badfilterKey(std::string_view line);

// The bit of a request method ("GET", "post", ...) in a filter's method mask; 0 for a method it cannot name.
std::uint8_t methodBit(std::string_view method);

}  // namespace adblock::engine
