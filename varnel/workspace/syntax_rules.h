#pragma once

#include <QList>
#include <QString>

namespace varnel::workspace {

enum class SyntaxKind { comment, keyword, string, number };

// A coloured stretch of text; everything between runs keeps the base style.
struct SyntaxRun {
  qsizetype start = 0;
  qsizetype length = 0;
  SyntaxKind kind = SyntaxKind::comment;
};

// The colouring of a whole text: one search, left to right, for line comments and /* */ comments
// (over several lines), the keywords, quoted strings (ending at the next equal quote on the same line)
// and whole-word numbers, in that order of preference.
QList<SyntaxRun> syntaxRuns(const QString& text);

// One line of the same colouring, for an editor that colours line by line. `inComment`: a /* */ comment
// opened on an earlier line is still open. A comment left open at the end of the line is taken to be
// closed on a later one, as it is while the user types it.
struct LineColouring {
  QList<SyntaxRun> runs;
  bool endsInComment = false;
};
LineColouring colourLine(const QString& line, bool inComment);

}  // namespace varnel::workspace
