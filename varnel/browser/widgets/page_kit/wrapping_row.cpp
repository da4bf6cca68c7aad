/*
 * Flows items from left to right and starts a new line where the next one would pass the right
 * edge. Measuring and placing share one routine, arrange: heightForWidth runs it without moving
 * anything and setGeometry runs it to place the items, so both break lines at the same points. The
 * layout owns its items, though not the widgets behind them.
 */
#include "varnel/browser/widgets/page_kit/wrapping_row.h"

#include <QWidget>

#include <algorithm>

namespace varnel::browser::page_kit {

WrappingRow::WrappingRow(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves the items to its subclass. takeAt gives null once the list is empty, which ends
// the loop.
WrappingRow::~WrappingRow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingRow::addItem(QLayoutItem* item) { items_.append(item); }

int WrappingRow::count() const { return static_cast<int>(items_.size()); }

// value() gives null for an index out of range, as QLayout's callers expect when they walk the
// items to the end.
QLayoutItem* WrappingRow::itemAt(int index) const { return items_.value(index); }

QLayoutItem* WrappingRow::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations WrappingRow::expandingDirections() const { return {}; }

bool WrappingRow::hasHeightForWidth() const { return true; }

int WrappingRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// As narrow as the widest item: every other one can go on a line of its own.
QSize WrappingRow::minimumSize() const {
  QSize least;
  for (const QLayoutItem* item : items_) least = least.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return least + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// All on one line.
QSize WrappingRow::sizeHint() const {
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize size = item->sizeHint();
    // The gap goes between items only: widths of 40 and 50 with a gap of 8 make 98.
    width += (width > 0 ? gap_ : 0) + size.width();
    height = std::max(height, size.height());
  }
  const QMargins margins = contentsMargins();
  return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void WrappingRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int WrappingRow::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x();
  int y = area.y();
  int lineHeight = 0;
  for (QLayoutItem* item : items_) {
    // A hidden widget's item takes neither a place nor a gap.
    if (item->isEmpty()) continue;
    const QSize size = item->sizeHint();
    // The first item of a line never wraps, so one wider than the area stands alone. With a width
    // of 100, a gap of 8 and items 40, 50 and 30 wide and 20 high, the first two start at 0 and
    // 48; the third would end at 136, so it goes to y 28 and the height is 48.
    if (x > area.x() && x + size.width() > area.x() + area.width()) {
      x = area.x();
      y += lineHeight + gap_;
      lineHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), size));
    x += size.width() + gap_;
    lineHeight = std::max(lineHeight, size.height());
  }
  const QMargins margins = contentsMargins();
  // Measured from the top of `rect`, so the position does not matter. The top margin is already in
  // y.
  return y + lineHeight - rect.y() + margins.bottom();
}

}  // namespace varnel::browser::page_kit
