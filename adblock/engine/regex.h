#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace adblock::engine {

// The regular expressions of filter lists (JavaScript syntax without look-around or back-references), read
// byte by byte: "." is any byte but CR and LF, classes and escapes are sets of bytes, "\b" looks at ASCII
// word bytes, "^" and "$" are the ends of the text. Each is handed to RE2 as the same sets of bytes, so it is
// matched by an automaton in time linear in the text, whatever the pattern; a request URL never makes a
// filter slow.
class Regex {
 public:
  // Nothing when the pattern uses a construct outside that subset or is too large to keep.
  static std::optional<Regex> compile(std::string_view pattern, bool caseSensitive);

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  // True when the expression matches anywhere in text; lowered must be text in ASCII lower case (it serves
  // the quick rejection by the expression's required literal).
  bool search(std::string_view text, std::string_view lowered) const;

  // A run of bytes every match contains (lower case for a case-insensitive expression); may be empty.
  const std::string& requiredLiteral() const { return requiredLiteral_; }

 private:
  Regex();
  friend class RegexCompiler;

  // Whether haystack (the text, or lowered for a case-insensitive expression) holds the literal runs as a
  // match must.
  bool literalRunsAdmit(std::string_view haystack) const;

  std::unique_ptr<const re2::RE2> automaton_;
  std::string requiredLiteral_;
  // The runs of bytes every match holds, in this order and without overlap (lower case for a
  // case-insensitive expression); the first may have to open the text, the last to close it.
  std::vector<std::string> literalRuns_;
  bool firstRunOpens_ = false;
  bool lastRunCloses_ = false;
  bool literalCaseSensitive_ = false;
};

}  // namespace adblock::engine
