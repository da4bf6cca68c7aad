#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adblock::engine {

// The regular expressions of filter lists (JavaScript syntax without look-around or back-references),
// compiled to a small backtracking program. Matching remembers the states it has tried, so its work is
// bounded by the program size times the text length, and a step budget bounds it further on huge inputs;
// running out of budget counts as no match, which for a filter means the request goes through.
class Regex {
 public:
  // Nothing when the pattern uses a construct outside that subset or compiles to an oversized program.
  static std::optional<Regex> compile(std::string_view pattern, bool caseSensitive);

  // True when the expression matches anywhere in text; lowered must be text in ASCII lower case (it serves
  // the quick rejection by the expression's required literal).
  bool search(std::string_view text, std::string_view lowered) const;

  // A run of bytes every match contains (lower case for a case-insensitive expression); may be empty.
  const std::string& requiredLiteral() const { return requiredLiteral_; }

 private:
  enum class Op : std::uint8_t {
    kClass,
    kSplit,
    kJump,
    kMatch,
    kLineStart,
    kLineEnd,
    kWordBoundary,
    kNotWordBoundary
  };
  struct Instruction {
    Op op;
    std::uint32_t a = 0;  // class index, or the preferred branch
    std::uint32_t b = 0;  // the other branch
  };
  friend class RegexCompiler;

  bool runFrom(std::string_view text, std::size_t start, std::vector<std::uint64_t>& visited,
               std::size_t& budget) const;

  std::vector<Instruction> program_;
  std::vector<std::bitset<256>> classes_;
  std::string requiredLiteral_;
  bool literalCaseSensitive_ = false;
  bool anchoredAtStart_ = false;
};

}  // namespace adblock::engine
