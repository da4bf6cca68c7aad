#include "varnel/browser/widgets/assistant/answer_text_view.h"

#include "varnel/browser/widgets/assistant/answer_block_marks.h"
#include "varnel/browser/widgets/assistant/answer_markdown_reader.h"
#include "varnel/browser/widgets/assistant/answer_table_rules.h"
#include "varnel/browser/widgets/assistant/assistant_look.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <utility>

namespace varnel::browser {

namespace {

// A document that never fetches anything, whatever its text names.
class AnswerDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// A table's columns as its cells need them, in the cells' own fonts: the widest cell on one line and the
// longest word, each with the cell's padding.
QList<AnswerTableColumn> measureColumns(const QTextTable& table, const QFont& base) {
  const qreal padding = 2 * table.format().cellPadding();
  QList<AnswerTableColumn> columns(table.columns());
  for (int row = 0; row < table.rows(); ++row) {
    for (int column = 0; column < table.columns(); ++column) {
      const QTextTableCell cell = table.cellAt(row, column);
      if (cell.row() != row || cell.column() != column || cell.columnSpan() != 1) continue;
      AnswerTableColumn& needs = columns[column];
      for (QTextBlock block = table.document()->findBlock(cell.firstPosition());
           block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
        qreal line = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
          const QTextFragment fragment = it.fragment();
          const QFontMetricsF metrics(fragment.charFormat().font().resolve(base));
          line += metrics.horizontalAdvance(fragment.text());
          for (const QString& word : fragment.text().split(u' ', Qt::SkipEmptyParts))
            needs.longestWord =
                std::max(needs.longestWord, std::ceil(metrics.horizontalAdvance(word)) + padding);
        }
        needs.natural = std::max(needs.natural, std::ceil(line) + padding);
      }
    }
  }
  return columns;
}

// What a table's borders, the spacing around its cells and its inset in a quote or list take of the width.
qreal tableOverhead(const QTextTableFormat& format, int columns) {
  return (columns + 1) * (format.cellSpacing() + 2 * format.border()) + 2 * format.padding() + 2 +
         format.leftMargin();
}

// Markdown tables are frames of the document's root. Each fits the answer's width, its cells wrapping between
// words, unless its words alone need more: then it scrolls sideways inside its piece. True when one does.
bool fitTables(QTextDocument& document, qreal width) {
  bool scrolls = false;
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    QTextTableFormat format = table->format();
    const AnswerTableLayout layout = answerTableLayout(measureColumns(*table, document.defaultFont()), width,
                                                       tableOverhead(format, table->columns()));
    QList<QTextLength> constraints;
    QTextLength tableWidth;
    for (const qreal share : layout.widths) {
      constraints.append(layout.kind == AnswerTableLayout::Kind::shared
                             ? QTextLength(QTextLength::PercentageLength, share)
                             : QTextLength(QTextLength::FixedLength, share));
    }
    if (layout.kind == AnswerTableLayout::Kind::shared)
      tableWidth = QTextLength(QTextLength::PercentageLength, 100);
    scrolls = scrolls || layout.kind == AnswerTableLayout::Kind::scrolled;
    // A table laid out as it was is not laid out again.
    if (format.columnWidthConstraints() == constraints && format.width() == tableWidth) continue;
    format.setColumnWidthConstraints(constraints);
    format.setWidth(tableWidth);
    table->setFormat(format);
  }
  return scrolls;
}

// Cells get room around their text and hairline borders, as the panel's other answers do.
void styleTables(QTextDocument& document) {
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    QTextTableFormat format = table->format();
    format.setCellPadding(6);
    format.setBorder(0.5);
    table->setFormat(format);
  }
}

}  // namespace

AnswerTextView::AnswerTextView(std::function<void(QString)> openLink, QWidget* parent)
    : QTextBrowser(parent), openLink_(std::move(openLink)) {
  setObjectName(QStringLiteral("answer-text"));
  // The answer's documents take the view's font, which follows the user's text size.
  setFont(design::TextScale::font(this, 15));
  setDocument(newDocument());
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
  // The answer sits on the panel's own background; a palette rather than a style sheet keeps a new
  // piece of a streamed answer cheap to make.
  viewport()->setAutoFillBackground(false);
  QPalette colors = palette();
  colors.setColor(QPalette::Base, Qt::transparent);
  colors.setColor(QPalette::Link, assistant_look::kAccent);
  setPalette(colors);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    if (!url.isEmpty() && openLink_) openLink_(url.toString(QUrl::FullyEncoded));
  });
}

QTextDocument* AnswerTextView::newDocument() {
  auto* document = new AnswerDocument(this);
  document->setDocumentMargin(0);
  // A word longer than the answer is wide (an address, a hash) breaks where it must.
  QTextOption option = document->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document->setDefaultTextOption(option);
  document->setDefaultStyleSheet(QStringLiteral("a { color: #5748ff; text-decoration: underline; }"));
  document->setDefaultFont(font());
  return document;
}

// The text is read into a document of its own before the view takes it: a document the view already
// shows is laid out again after every block the reader adds.
void AnswerTextView::setMarkdownText(const QString& markdown) {
  if (markdown == markdown_ && (pending_ || !document()->isEmpty())) return;
  markdown_ = markdown;
  auto* next = newDocument();
  readAnswerMarkdown(*next, markdown);
  styleTables(*next);
  delete pending_;
  pending_ = next;
  if (isVisible()) takePending();
}

QString AnswerTextView::plainText() const { return (pending_ ? pending_ : document())->toPlainText(); }

// Taking a document lays it out: a hidden view keeps its text aside until it is shown with its width,
// and then lays it out once, at that width.
void AnswerTextView::takePending() {
  if (!pending_) return;
  QTextDocument* previous = document();
  layOut(*pending_, viewport()->width());
  setDocument(std::exchange(pending_, nullptr));
  delete previous;
  fitHeight();
}

QVariant AnswerTextView::loadResource(int, const QUrl&) { return {}; }

QSize AnswerTextView::sizeHint() const { return {QTextBrowser::sizeHint().width(), laidOutHeight_}; }

QMenu* AnswerTextView::contextMenu(const QPoint& position) {
  // The text's entries look up the link under the pointer in the document, which may be scrolled.
  const QPoint inDocument = position + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  QMenu* menu = createStandardContextMenu(inDocument);
  menu->setObjectName(QStringLiteral("answer-text-menu"));
  design::applyMenuLook(menu, this);
  return menu;
}

void AnswerTextView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = contextMenu(event->pos());
  menu->setAttribute(Qt::WA_DeleteOnClose);
  design::popUpAt(menu, this, event->pos());
}

// A new text size reaches the document shown (the view hands it on) and one waiting to be shown, and the
// answer takes the height of its text at that size.
void AnswerTextView::changeEvent(QEvent* event) {
  QTextBrowser::changeEvent(event);
  if (event->type() != QEvent::FontChange) return;
  if (pending_) pending_->setDefaultFont(font());
  if (isVisible()) layOut(*document(), viewport()->width());
  fitHeight();
}

// A quote's bar, a code block's ground and an ordered list item's number go with the text, in the theme's
// colours; a list's numbers, as its marks, in the theme's accent colour.
void AnswerTextView::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const AnswerBlockMarks marks = answerBlockMarks(*document());
    QColor ground = palette().color(QPalette::Text);
    ground.setAlphaF(assistant_look::isDark(this) ? 0.10 : 0.05);
    for (const QRectF& box : marks.codeGrounds) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(ground);
      painter.drawRoundedRect(box, 8, 8);
    }
    QColor bar = assistant_look::kAccent;
    bar.setAlphaF(assistant_look::isDark(this) ? 0.8 : 0.6);
    for (const QRectF& box : marks.quoteBars) {
      painter.fillRect(box, bar);
    }
    const QColor ink = palette().color(QPalette::Text);
    painter.setFont(document()->defaultFont());
    painter.setBrush(Qt::NoBrush);
    for (const AnswerItemNumber& number : marks.itemNumbers) {
      painter.setPen(palette().color(QPalette::Highlight));
      painter.setLayoutDirection(number.direction);
      painter.drawText(number.origin, number.text);
      if (!number.taskBox) continue;
      painter.setPen(ink);
      painter.drawRect(*number.taskBox);
      if (!number.ticked) continue;
      const QRectF tick = number.taskBox->adjusted(3, 3, -3, -3);
      painter.setPen(QPen(ink, 2));
      painter.drawLine(tick.topLeft(), tick.bottomRight());
      painter.drawLine(tick.topRight(), tick.bottomLeft());
    }
  }
  QTextBrowser::paintEvent(event);
}

void AnswerTextView::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  fitHeight();
}

void AnswerTextView::showEvent(QShowEvent* event) {
  QTextBrowser::showEvent(event);
  takePending();
  fitHeight();
}

// Laying a long text out is what a redraw costs most: a width the document already has is not set again,
// as setting it lays everything out anew.
void AnswerTextView::fitHeight() {
  if (!isVisible()) return;
  const qreal width = viewport()->width();
  if (std::abs(document()->textWidth() - width) >= 0.5) layOut(*document(), width);
  const int scrollBar = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0;
  const int height = static_cast<int>(std::ceil(document()->size().height())) + scrollBar + 2;
  if (height == laidOutHeight_) return;
  laidOutHeight_ = height;
  setFixedHeight(height);
}

// Only a table may be wider than the answer, and then it keeps its bar in view; text never scrolls sideways.
void AnswerTextView::layOut(QTextDocument& document, qreal width) {
  setHorizontalScrollBarPolicy(fitTables(document, width) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  document.setTextWidth(width);
}

}  // namespace varnel::browser
