/*
 * Finds the coloured stretches of source text with one regular expression, either over a whole
 * text or line by line. Both ways share the keyword, string and number alternatives and differ in
 * how a comment may end. The line version takes and returns the open-comment flag, so a caller
 * must feed it lines in order, each with the result of the one before.
 */
#include "varnel/workspace/syntax_rules.h"

#include "foundation/regex.h"

namespace varnel::workspace {

namespace {

// Starts with "|" because it is appended to a comment alternative that must hold exactly one
// capturing group. Group 2 is then the keyword, 3 the string, 4 its opening quote and 5 the
// number; another group in front would break the \4 reference and kindOf.
const QString kKeywords =
    QStringLiteral(R"(|(\b(?:import|class|function|const|var|let|if|else|return|async|await)\b))"
                   R"(|((["']).*?\4)|(\b\d+\b))");

const foundation::Regex& wholeTextPattern() {
  static const foundation::Regex pattern(QStringLiteral(R"((//.*|/\*[\s\S]*?\*/))") + kKeywords);
  return pattern;
}

// The same alternation, with a comment that does not close on this line running to its end.
const foundation::Regex& linePattern() {
  static const foundation::Regex pattern(QStringLiteral(R"((//.*|/\*[\s\S]*?\*/|/\*[\s\S]*))") + kKeywords);
  return pattern;
}

SyntaxKind kindOf(const foundation::RegexMatch& match) {
  if (match.matched(1)) return SyntaxKind::comment;
  if (match.matched(2)) return SyntaxKind::keyword;
  if (match.matched(3)) return SyntaxKind::string;
  return SyntaxKind::number;
}

bool isOpenComment(const QString& matched) {
  return matched.startsWith(QStringLiteral("/*")) &&
         (matched.size() < 4 || !matched.endsWith(QStringLiteral("*/")));
}

}  // namespace

QList<SyntaxRun> syntaxRuns(const QString& text) {
  QList<SyntaxRun> runs;
  for (const foundation::RegexMatch& match : wholeTextPattern().matchAll(text)) {
    runs.append({match.start(), match.length(), kindOf(match)});
  }
  return runs;
}

LineColouring colourLine(const QString& line, bool inComment) {
  LineColouring colouring;
  qsizetype from = 0;
  if (inComment) {
    const qsizetype close = line.indexOf(QStringLiteral("*/"));
    if (close < 0) {
      if (!line.isEmpty()) colouring.runs.append({0, line.size(), SyntaxKind::comment});
      colouring.endsInComment = true;
      return colouring;
    }
    colouring.runs.append({0, close + 2, SyntaxKind::comment});
    from = close + 2;
  }
  while (from < line.size()) {
    const std::optional<foundation::RegexMatch> match = linePattern().match(line, from);
    if (!match) break;
    colouring.runs.append({match->start(), match->length(), kindOf(*match)});
    if (match->matched(1) && isOpenComment(match->captured(1))) {
      colouring.endsInComment = true;
      break;
    }
    from = std::max(match->end(), match->start() + 1);
  }
  return colouring;
}

}  // namespace varnel::workspace
