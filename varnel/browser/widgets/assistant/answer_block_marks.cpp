#include "varnel/browser/widgets/assistant/answer_block_marks.h"

#include "varnel/browser/widgets/assistant/answer_markdown_reader.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <map>

namespace varnel::browser {

namespace {

using namespace answer_blocks;

// The block's lines as laid out, in the document's coordinates.
QRectF linesOf(const QTextBlock& block) {
  const QTextLayout* layout = block.layout();
  return layout->boundingRect().translated(layout->position());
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
    const QList<double> bars = format.property(kQuoteBars).value<QList<double>>();
    const QList<int> ids = format.property(kQuoteIds).value<QList<int>>();
    for (qsizetype level = 0; level < bars.size() && level < ids.size(); ++level) {
      const QRectF bar(bars.at(level), lines.top(), kQuoteBarWidth, lines.height());
      QRectF& quote = quotes[ids.at(level)];
      quote = quote.isNull() ? bar : quote.united(bar);
    }
    if (format.hasProperty(kCodeId)) {
      const QRectF ground(lines.left() - kCodePadding, lines.top() - kCodePadding,
                          document.textWidth() - lines.left() + kCodePadding,
                          lines.height() + 2 * kCodePadding);
      QRectF& whole = code[format.intProperty(kCodeId)];
      whole = whole.isNull() ? ground : whole.united(ground);
    }
  }
  for (const auto& [id, bar] : quotes) marks.quoteBars.append(bar);
  for (const auto& [id, ground] : code) marks.codeGrounds.append(ground);
  return marks;
}

}  // namespace varnel::browser
