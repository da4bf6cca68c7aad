#pragma once

#include <QList>
#include <QRectF>

class QTextDocument;

namespace varnel::browser {

// What sets a block quote and a code block apart in a laid-out answer, in the document's coordinates: a
// bar beside each quote, the whole height of its lines, one bar for each quote around them; a ground
// under each code block, its lines and their padding.
struct AnswerBlockMarks {
  QList<QRectF> quoteBars;
  QList<QRectF> codeGrounds;
};

inline constexpr double kQuoteBarWidth = 3;

// From the marks the reader left on the blocks (readAnswerMarkdown) and where the layout put them.
AnswerBlockMarks answerBlockMarks(const QTextDocument& document);

}  // namespace varnel::browser
