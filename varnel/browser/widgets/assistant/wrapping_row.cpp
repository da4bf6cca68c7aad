#include "varnel/browser/widgets/assistant/wrapping_row.h"

#include <QEvent>

#include <algorithm>

namespace varnel::browser {

WrappingRow::WrappingRow(int top, int spacing, QWidget* parent)
    : QWidget(parent), top_(top), spacing_(spacing), rowSpacing_(spacing) {
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void WrappingRow::setRowSpacing(int spacing) {
  rowSpacing_ = spacing;
  updateGeometry();
}

void WrappingRow::addWidget(QWidget* widget) {
  widget->setParent(this);
  items_.append(widget);
  updateGeometry();
}

QSize WrappingRow::sizeHint() const {
  int width = 0;
  for (const QWidget* item : items_)
    width += item->sizeHint().expandedTo(item->minimumSize()).width() + spacing_;
  return {std::max(0, width - spacing_), arrange(std::max(0, width - spacing_), false)};
}

// The height follows the width it was given, as a word-wrapped label's does: a new height asks the
// layout around it for room once more.
void WrappingRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeItems();
}

// A button whose size changed (a new text size, a new label) asks for room again.
bool WrappingRow::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest) placeItems();
  return QWidget::event(event);
}

void WrappingRow::placeItems() {
  const int height = arrange(width(), true);
  if (height != minimumHeight()) setFixedHeight(height);
}

int WrappingRow::arrange(int width, bool place) const {
  if (items_.isEmpty()) return 0;
  int x = 0;
  int y = top_;
  int lineHeight = 0;
  for (QWidget* item : items_) {
    const QSize size = item->sizeHint().expandedTo(item->minimumSize());
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += lineHeight + rowSpacing_;
      lineHeight = 0;
    }
    if (place) item->setGeometry(x, y, size.width(), size.height());
    x += size.width() + spacing_;
    lineHeight = std::max(lineHeight, size.height());
  }
  return y + lineHeight;
}

}  // namespace varnel::browser
