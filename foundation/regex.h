#pragma once

#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace foundation {

// One match of a Regex. Texts come from the subject exactly as given (see Regex on lone surrogates).
class RegexMatch {
 public:
  RegexMatch(QString subject, QRegularExpressionMatch match);

  qsizetype start(int group = 0) const { return match_.capturedStart(group); }
  qsizetype end(int group = 0) const { return match_.capturedEnd(group); }
  qsizetype length(int group = 0) const { return match_.capturedLength(group); }
  // Whether the group took part in the match (JavaScript's "undefined" when not).
  bool matched(int group) const { return match_.capturedStart(group) >= 0; }
  bool matched(const QString& name) const { return match_.capturedStart(name) >= 0; }
  // The group's text, empty when it did not take part.
  QString captured(int group = 0) const;
  QString captured(const QString& name) const;
  // The number of capture groups of the pattern (not counting the whole match).
  int groupCount() const { return match_.lastCapturedIndex() < 0 ? 0 : groupCount_; }
  const QString& subject() const { return subject_; }

 private:
  friend class Regex;
  QString subject_;
  QRegularExpressionMatch match_;
  int groupCount_ = 0;
};

// A regular expression written in JavaScript syntax with JavaScript's meaning, run by
// QRegularExpression (PCRE2). The pattern is translated where the two differ:
// - \s and \S use JavaScript's white space (Unicode spaces and U+FEFF, not U+0085);
// - "." stops at \n, \r, U+2028 and U+2029 unless the "s" flag is given;
// - "^" and "$" are the start and end of the input ("$" never matches before a final newline); with "m"
//   they also match at the four line terminators;
// - \d, \w and \b stay ASCII-only; \v is the vertical tab; \uXXXX and \u{X...} ("u") are code points;
// - \p{...} ("u") accepts long category names and Script=/sc=/Script_Extensions=/scx= forms;
// - [^] matches anything and [] nothing;
// - with "i" but without "u", ASCII s and k never match U+017F and U+212A.
// Flags: g (replace and matchAll take every match), i, m, s, u. Lookbehind must have a bounded length
// (a PCRE2 limit); other patterns PCRE2 cannot run raise FormatError, as do unknown flags.
// A subject with unpaired surrogates (page text may have them) is matched as if each were U+FFFD,
// which keeps every index, while captured texts and replacements keep the original code units.
class Regex {
 public:
  explicit Regex(const QString& pattern, QStringView flags = {});

  const QString& source() const { return source_; }
  const QString& flags() const { return flags_; }
  bool isGlobal() const { return global_; }

  bool test(const QString& text) const;
  // The first match starting at or after `from` (JavaScript's exec with lastIndex).
  std::optional<RegexMatch> match(const QString& text, qsizetype from = 0) const;
  // Every match from left to right; an empty match moves the search on by one character.
  std::vector<RegexMatch> matchAll(const QString& text) const;
  // Replaces the first match, or every match with "g". The replacement understands $$, $&, $`, $',
  // $1..$99 and $<name> as JavaScript does.
  QString replace(const QString& text, const QString& replacement) const;
  QString replace(const QString& text, const std::function<QString(const RegexMatch&)>& replacer) const;

 private:
  std::vector<RegexMatch> matches(const QString& text, bool all) const;
  QString expand(const RegexMatch& match, const QString& replacement) const;

  QString source_;
  QString flags_;
  bool global_ = false;
  QRegularExpression compiled_;
};

}  // namespace foundation
