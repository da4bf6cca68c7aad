/*
 * Lays out blocks of text in one read-only document, so a selection can run across paragraphs, and
 * keeps the widget as tall as that document. The constructor inserts the blocks and then calls
 * fitHeight(), which runs again after a resize or a change of document size, because a new width
 * wraps the lines differently.
 */
#include "varnel/pages/selectable_text.h"

#include "varnel_design/kit/text_scale.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <cmath>

namespace varnel::pages {

SelectableText::SelectableText(const QList<Block>& blocks, QWidget* parent) : QTextEdit(parent) {
  setObjectName(QStringLiteral("selectable-text"));
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
  document()->setDocumentMargin(0);

  QTextCursor cursor(document());
  bool first = true;
  for (const Block& block : blocks) {
    // A new document already has one empty block, which takes the first text; a break here would
    // leave a blank line on top.
    if (!first) {
      cursor.insertBlock();
    }
    first = false;
    QTextBlockFormat format;
    // ProportionalHeight takes a percentage: 1.5 becomes 150.
    format.setLineHeight(block.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    format.setBottomMargin(block.spaceAfter);
    cursor.setBlockFormat(format);
    QTextCharFormat chars;
    chars.setFont(design::TextScale::font(this, block.pixelSize, block.weight));
    cursor.setBlockCharFormat(chars);
    // Outside text never turns into markup: inserted as plain characters.
    cursor.insertText(block.text, chars);
  }
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { fitHeight(); });
  fitHeight();
}

QSize SelectableText::sizeHint() const {
  return {QTextEdit::sizeHint().width(), static_cast<int>(std::ceil(document()->size().height()))};
}

// Copying and dragging both take their data from here, so no HTML form of the selection is
// offered.
QMimeData* SelectableText::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  data->setText(textCursor().selection().toPlainText());
  return data;
}

void SelectableText::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  fitHeight();
}

void SelectableText::fitHeight() {
  // The width must be set before the height is read, since wrapping decides the height.
  document()->setTextWidth(viewport()->width());
  const int height = static_cast<int>(std::ceil(document()->size().height())) + 2 * frameWidth();
  // Setting a height triggers resizeEvent(), which calls back here; the comparison ends that loop
  // once the height fits.
  if (height != this->height()) {
    setFixedHeight(height);
  }
}

}  // namespace varnel::pages
