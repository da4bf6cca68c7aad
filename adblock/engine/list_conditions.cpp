#include "engine/list_conditions.h"

#include <array>

#include "engine/ascii.h"

namespace adblock::engine {

namespace {

// The only names true here: the platform this engine filters for. Everything else is false: other blockers
// (ext_ublock, ext_ubol, ext_abp, adguard and its variants), other platforms (env_firefox, env_safari,
// env_edge, env_mobile, env_mv3), and the capabilities of blockers that rewrite responses or insert user
// style sheets (cap_html_filtering, cap_user_stylesheet), since this engine does neither.
constexpr std::array<std::string_view, 1> kTrueNames{"env_chromium"};

// Deep enough for any list; deeper nesting is refused rather than allowed to exhaust the stack.
constexpr int kMaxNesting = 64;

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

class ConditionReader {
 public:
  explicit ConditionReader(std::string_view text) : text_(text) {}

  std::optional<bool> read() {
    std::optional<bool> value = anyOf(0);
    skipSpaces();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // alternatives := conjunction ("||" conjunction)*
  std::optional<bool> anyOf(int depth) {
    std::optional<bool> value = allOf(depth);
    while (value && take("||")) {
      std::optional<bool> next = allOf(depth);
      if (!next) return std::nullopt;
      value = *value || *next;
    }
    return value;
  }

  // conjunction := term ("&&" term)*
  std::optional<bool> allOf(int depth) {
    std::optional<bool> value = term(depth);
    while (value && take("&&")) {
      std::optional<bool> next = term(depth);
      if (!next) return std::nullopt;
      value = *value && *next;
    }
    return value;
  }

  // term := "!" term | "(" alternatives ")" | name
  std::optional<bool> term(int depth) {
    if (depth > kMaxNesting) return std::nullopt;
    if (take("!")) {
      std::optional<bool> value = term(depth + 1);
      if (!value) return std::nullopt;
      return !*value;
    }
    if (take("(")) {
      std::optional<bool> value = anyOf(depth + 1);
      if (!value || !take(")")) return std::nullopt;
      return value;
    }
    skipSpaces();
    std::size_t start = at_;
    while (at_ < text_.size() && isNameChar(text_[at_])) ++at_;
    if (at_ == start) return std::nullopt;
    std::string_view name = text_.substr(start, at_ - start);
    for (std::string_view known : kTrueNames) {
      if (equalsIgnoringAsciiCase(name, known)) return true;
    }
    return false;
  }

  bool take(std::string_view symbol) {
    skipSpaces();
    if (!text_.substr(at_).starts_with(symbol)) return false;
    at_ += symbol.size();
    return true;
  }

  void skipSpaces() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

std::string_view trimmed(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<bool> conditionHolds(std::string_view expression) { return ConditionReader(expression).read(); }

LineRole ListConditions::read(std::string_view line) {
  std::string_view text = trimmed(line);
  if (!text.starts_with("!#")) return included() ? LineRole::kFilter : LineRole::kExcluded;
  if (text.starts_with("!#if") && (text.size() == 4 || text[4] == ' ' || text[4] == '\t' || text[4] == '(')) {
    std::optional<bool> holds = conditionHolds(text.substr(4));
    blocks_.push_back({holds.value_or(false), false});
    if (!blocks_.back().holds) ++excludingBlocks_;
    return holds ? LineRole::kDirective : LineRole::kBadDirective;
  }
  if (text == "!#else") {
    if (blocks_.empty() || blocks_.back().inElse) return LineRole::kBadDirective;
    Block& block = blocks_.back();
    // The block's lines change side: those after "!#else" are in exactly when those before were out.
    if (block.holds) {
      ++excludingBlocks_;
    } else {
      --excludingBlocks_;
    }
    block.inElse = true;
    return LineRole::kDirective;
  }
  if (text == "!#endif") {
    if (blocks_.empty()) return LineRole::kBadDirective;
    const Block& block = blocks_.back();
    if (block.holds == block.inElse) --excludingBlocks_;
    blocks_.pop_back();
    return LineRole::kDirective;
  }
  // Other "!#" lines ("!#include", hints to other blockers) are comments to this engine.
  return included() ? LineRole::kFilter : LineRole::kExcluded;
}

}  // namespace adblock::engine
