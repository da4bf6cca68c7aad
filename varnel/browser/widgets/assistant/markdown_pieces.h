#pragma once

#include <QString>
#include <QStringList>

namespace varnel::browser {

// Cuts an answer's Markdown into pieces that are laid out on their own, so that a streamed piece lays
// out only the end of the answer. Between blocks a cut falls only before a block that nothing earlier can
// take in: after a blank line, outside a fenced code block, before a line that starts at the margin and does
// not start a list item (so no list, indented block or open fence is ever split). Each piece but the last
// holds at least `minimum` characters, except around a table: a table (lines that start with "|") begins a
// piece of its own and the text after it the next one, so that a wide table can scroll sideways without
// taking the text with it. Text with a link reference definition stays whole: a definition may serve a link
// anywhere in it. A paragraph that runs on past kLongestPieceFactor times `minimum` is cut inside as well, so
// that no streamed piece costs much more to lay out than that: where a line may wrap (so that it reads as a
// wrap), outside any code, emphasis, strikethrough or link, and before a letter, so that the next piece
// starts as plain text and never as a list, heading or quote; at the last such point within that length, else
// at the first after it. Other blocks stay whole however long they run. In either, a word that runs on for
// that length is cut inside, before a letter, as the view breaks such a word anywhere anyway; but no cut
// ever falls inside a link, an image, an address or any other span, so such a span makes its piece as long
// as it runs. A cut depends only on the text before it and the line it falls on, or for a cut inside a
// paragraph on the paragraph up to the cut (to the end of the word, for a cut inside one) or up to that
// length past the piece's start, so text streamed on never moves an earlier cut; only a paragraph that the
// line after it takes in (an underline that makes it a heading or a table's head, a list item) is put back
// together.
inline constexpr qsizetype kLongestPieceFactor = 4;
QStringList markdownPieces(const QString& markdown, qsizetype minimum);

}  // namespace varnel::browser
