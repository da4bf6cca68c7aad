#pragma once

#include <QList>

namespace varnel::browser {

// What one column of a table in an answer needs, in pixels with its cells' padding: its widest cell on one
// line, and its longest word.
struct AnswerTableColumn {
  qreal natural = 0;
  qreal longestWord = 0;
};

// How a table in an answer takes the answer's width.
struct AnswerTableLayout {
  enum class Kind {
    // The columns are as wide as their cells on one line: the table fits as it is.
    content,
    // The table is as wide as the answer and its cells wrap between words; `widths` are the columns' shares
    // of that width, in percent.
    shared,
    // Even wrapped between words the cells need more than the answer's width: the columns are `widths` pixels
    // wide and the table scrolls sideways inside itself.
    scrolled,
  };
  Kind kind = Kind::content;
  QList<qreal> widths;
};

// A word longer than this, such as an address, breaks inside its cell rather than widening its column.
inline constexpr qreal kLongestKeptWord = 180;

// The layout of a table of `columns` in `available` pixels, `overhead` of which go to its borders and the
// spacing between its cells. Each column keeps its longest word whole where the answer is wide enough for
// all of them, and shares what is left in proportion to what it lacks for one line.
AnswerTableLayout answerTableLayout(const QList<AnswerTableColumn>& columns, qreal available, qreal overhead);

}  // namespace varnel::browser
