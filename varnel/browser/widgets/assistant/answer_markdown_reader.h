#pragma once

#include <QString>
#include <QTextFormat>

class QTextDocument;

namespace varnel::browser {

// What the reader marks on the blocks of block quotes and code blocks, for the view to draw them as one
// (Qt's own BlockQuoteLevel and BlockCodeLanguage say how deep a block is quoted and that it is code), on a
// table inside a quote, and on the items of ordered lists, whose numbers the view draws.
namespace answer_blocks {
// QList<double>: where the bar of each quote around the block or table stands, outermost first.
inline constexpr int kQuoteBars = QTextFormat::UserProperty + 1;
// QList<int>: which quote each of those bars belongs to, so that two quotes one after the other are drawn
// as two.
inline constexpr int kQuoteIds = QTextFormat::UserProperty + 2;
// Which code block a line of code belongs to.
inline constexpr int kCodeId = QTextFormat::UserProperty + 3;
// QString: the number an item of an ordered list shows, with its mark ("3." or "7)"). Qt draws no marks
// in such a list: the view draws the number, and the box of a task item.
inline constexpr int kItemNumber = QTextFormat::UserProperty + 4;
// Room between a code block's lines and the edge of its ground, and between a quote's bar and its text.
inline constexpr double kCodePadding = 10;
inline constexpr double kQuoteIndent = 16;
}  // namespace answer_blocks

// Reads an answer's Markdown into `document` as CommonMark reads it, with GitHub's tables, strikethrough,
// task lists and bare web addresses: md4c reads it, the reader inside Qt, and the document is built here,
// as Qt's own building drops a heading's quote and lets a quote or code inside a list item spill into the
// items and paragraphs after it. HTML shows as the text it is; an image shows its description in
// brackets, else its address, and nothing is ever loaded.
void readAnswerMarkdown(QTextDocument& document, const QString& markdown);

}  // namespace varnel::browser
