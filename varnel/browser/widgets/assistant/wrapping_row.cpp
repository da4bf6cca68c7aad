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

void WrappingRow::setCentered(bool centered) {
  centered_ = centered;
  placeItems();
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

// A button whose size changed (a new text size, a new label) asks for room again. While the row is hidden
// that request never comes, so it is placed anew when it shows.
bool WrappingRow::event(QEvent* event) {
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) placeItems();
  return QWidget::event(event);
}

void WrappingRow::placeItems() {
  const int height = arrange(width(), true);
  if (height != minimumHeight()) setFixedHeight(height);
}

int WrappingRow::arrange(int width, bool place) const {
  if (items_.isEmpty()) return 0;
  int y = top_;
  // One line at a time: its buttons are known before it is placed, so a centred line knows its width.
  for (qsizetype first = 0; first < items_.size();) {
    qsizetype end = first;
    int lineWidth = 0;
    int lineHeight = 0;
    while (end < items_.size()) {
      const QSize size = items_[end]->sizeHint().expandedTo(items_[end]->minimumSize());
      const int grown = lineWidth + (end > first ? spacing_ : 0) + size.width();
      if (end > first && grown > width) break;
      lineWidth = grown;
      lineHeight = std::max(lineHeight, size.height());
      ++end;
    }
    int x = centered_ ? std::max(0, (width - lineWidth) / 2) : 0;
    // Buttons of different heights on one line share its middle.
    for (qsizetype at = first; place && at < end; ++at) {
      const QSize size = items_[at]->sizeHint().expandedTo(items_[at]->minimumSize());
      items_[at]->setGeometry(x, y + (lineHeight - size.height()) / 2, size.width(), size.height());
      x += size.width() + spacing_;
    }
    y += lineHeight;
    first = end;
    if (first < items_.size()) y += rowSpacing_;
  }
  return y;
}

}  // namespace varnel::browser
