#pragma once

#include <QString>
#include <QStringList>

namespace varnel::browser {

// Cuts an answer's Markdown into pieces that are laid out on their own, so that a streamed piece lays
// out only the end of the answer. A cut falls only before a block that nothing earlier can take in: after
// a blank line, outside a fenced code block, before a line that starts at the margin and does not start
// a list item (so no list, indented block or open fence is ever split). Each piece but the last holds at
// least `minimum` characters, except around a table: a table (lines that start with "|") begins a piece
// of its own and the text after it the next one, so that a wide table can scroll sideways without taking
// the text with it. A cut depends only on the text before the line it falls on and that line,
// so text streamed on never moves an earlier cut. Text with a link reference definition stays whole: a
// definition may serve a link anywhere in it. Text that runs on for kLongestPieceFactor times `minimum`
// without such a place to cut (a paragraph or a line that long) is cut after a space all the same,
// outside fences and tables, so that no streamed piece costs more to lay out than that.
inline constexpr qsizetype kLongestPieceFactor = 4;
QStringList markdownPieces(const QString& markdown, qsizetype minimum);

}  // namespace varnel::browser
