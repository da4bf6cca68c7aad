#include "varnel/browser/widgets/assistant/answer_block_marks.h"

#include "varnel/browser/widgets/assistant/answer_markdown_reader.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>
#include <map>

namespace varnel::browser {

namespace {

using namespace answer_blocks;

// The block's lines as laid out, in the document's coordinates.
QRectF linesOf(const QTextBlock& block) {
  const QTextLayout* layout = block.layout();
  return layout->boundingRect().translated(layout->position());
}

// Grows the bar of each quote around `format`'s block or table by `extent`.
void addQuoteBars(std::map<int, QRectF>& quotes, const QTextFormat& format, const QRectF& extent) {
  const QList<double> bars = format.property(kQuoteBars).value<QList<double>>();
  const QList<int> ids = format.property(kQuoteIds).value<QList<int>>();
  for (qsizetype level = 0; level < bars.size() && level < ids.size(); ++level) {
    const QRectF bar(bars.at(level), extent.top(), kQuoteBarWidth, extent.height());
    QRectF& quote = quotes[ids.at(level)];
    quote = quote.isNull() ? bar : quote.united(bar);
  }
}

// An item's number and the box of a task item, as Qt draws a task item's box in other lists: a third of a
// line high with as much again of frame around it, in the middle of the first line, a space from what
// stands beside it.
AnswerItemNumber itemNumber(const QTextBlock& block, const QFont& font) {
  const QTextBlockFormat format = block.blockFormat();
  const QFontMetricsF metrics(font);
  const double space = metrics.horizontalAdvance(u' ');
  const QTextLayout* layout = block.layout();
  const QTextLine first = layout->lineAt(0);
  const QRectF lines = linesOf(block);
  const double top = layout->position().y() + first.y();
  const bool rightToLeft = block.textDirection() == Qt::RightToLeft;
  // Outward from the item's content, whose code ground takes in its padding.
  double reach = format.hasProperty(kCodeId) ? kCodePadding : 0;
  const auto outward = [&](double width) {
    reach += space;
    const double at = rightToLeft ? lines.right() + reach : lines.left() - reach - width;
    reach += width;
    return at;
  };
  AnswerItemNumber number{format.stringProperty(kItemNumber), {}, block.textDirection(), {}, false};
  if (format.marker() != QTextBlockFormat::MarkerType::NoMarker) {
    const double side = std::floor(metrics.lineSpacing() / 3) + 2 * std::floor(metrics.lineSpacing() / 6);
    number.taskBox = QRectF(outward(side), top + (first.height() - side) / 2, side, side);
    number.ticked = format.marker() == QTextBlockFormat::MarkerType::Checked;
  }
  number.origin = QPointF(outward(metrics.horizontalAdvance(number.text)), top + first.ascent());
  return number;
}

// Where a table lies, in the document's coordinates: its cells' lines, their padding and its borders. (The
// layout places a table's own box by its first cell.)
QRectF tableExtent(const QTextDocument& document, const QTextTable& table) {
  QRectF cells;
  for (QTextBlock block = document.findBlock(table.firstPosition());
       block.isValid() && block.position() <= table.lastPosition(); block = block.next()) {
    cells = cells.united(document.documentLayout()->blockBoundingRect(block));
  }
  const double edge = table.format().cellPadding() + table.format().border();
  return cells.adjusted(0, -edge, 0, edge);
}

}  // namespace

AnswerBlockMarks answerBlockMarks(const QTextDocument& document) {
  AnswerBlockMarks marks;
  // Each quote and each code block by its number, grown block by block: a quote's blocks and a code
  // block's lines follow one another.
  std::map<int, QRectF> quotes;
  std::map<int, QRectF> code;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (!block.layout() || block.layout()->lineCount() == 0) continue;
    const QTextBlockFormat format = block.blockFormat();
    const QRectF lines = linesOf(block);
    addQuoteBars(quotes, format, lines);
    if (format.hasProperty(kCodeId)) {
      const QRectF ground(lines.left() - kCodePadding, lines.top() - kCodePadding,
                          document.textWidth() - lines.left() + kCodePadding,
                          lines.height() + 2 * kCodePadding);
      QRectF& whole = code[format.intProperty(kCodeId)];
      whole = whole.isNull() ? ground : whole.united(ground);
    }
    if (format.hasProperty(kItemNumber)) marks.itemNumbers.append(itemNumber(block, document.defaultFont()));
  }
  // A table inside a quote has the quote's bar along all of it.
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    const auto* table = qobject_cast<const QTextTable*>(frame);
    if (table && table->format().hasProperty(kQuoteBars))
      addQuoteBars(quotes, table->format(), tableExtent(document, *table));
  }
  for (const auto& [id, bar] : quotes) marks.quoteBars.append(bar);
  for (const auto& [id, ground] : code) marks.codeGrounds.append(ground);
  return marks;
}

}  // namespace varnel::browser
