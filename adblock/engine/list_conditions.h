#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace adblock::engine {

// What a line of a filter list is, given the "!#if" blocks around it.
enum class LineRole {
  kFilter,        // to be read as a filter (or a comment)
  kExcluded,      // inside a block whose condition is false for this engine
  kDirective,     // "!#if", "!#else" or "!#endif", now in effect
  kBadDirective,  // a directive that cannot be read: a malformed condition, or "!#else"/"!#endif" with no
                  // "!#if"
};

// Whether a "!#if" condition holds for this engine, which runs inside desktop Chromium and is none of the
// blockers the lists write blocks for (names such as ext_ublock, ext_abp or adguard are false, as is every
// name this engine does not know); nothing when the expression is malformed. Read in one pass: names,
// "!", "&&", "||" (weaker than "&&") and parentheses.
std::optional<bool> conditionHolds(std::string_view expression);

// Follows the "!#if COND" / "!#else" / "!#endif" blocks of one list, nested to any depth, line by line. A
// block whose condition is malformed counts as false, so that rules written for some other blocker are never
// applied by mistake; a block left open runs to the end of the list.
class ListConditions {
 public:
  LineRole read(std::string_view line);

 private:
  struct Block {
    bool holds;
    bool inElse;
  };
  bool included() const { return excludingBlocks_ == 0; }

  std::vector<Block> blocks_;
  // How many open blocks currently leave their lines out.
  std::size_t excludingBlocks_ = 0;
};

}  // namespace adblock::engine
