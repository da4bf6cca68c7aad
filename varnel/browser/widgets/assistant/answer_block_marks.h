#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class QTextDocument;

namespace varnel::browser {

// An ordered list item's number as it is drawn: in the answer's text font, on the baseline of the item's
// first line, ending a space before the item's content, on the side the text starts; a task item's box
// stands between the two.
struct AnswerItemNumber {
  QString text;
  // Where the number's baseline starts.
  QPointF origin;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  // A task item's box, and whether it is ticked.
  std::optional<QRectF> taskBox;
  bool ticked = false;
};

// What sets a block quote and a code block apart in a laid-out answer, in the document's coordinates: a
// bar beside each quote, the whole height of its lines and tables, one bar for each quote around them; a
// ground under each code block, its lines and their padding. And the numbers of ordered lists' items.
struct AnswerBlockMarks {
  QList<QRectF> quoteBars;
  QList<QRectF> codeGrounds;
  QList<AnswerItemNumber> itemNumbers;
};

inline constexpr double kQuoteBarWidth = 3;

// From the marks the reader left on the blocks (readAnswerMarkdown) and where the layout put them.
AnswerBlockMarks answerBlockMarks(const QTextDocument& document);

}  // namespace varnel::browser
