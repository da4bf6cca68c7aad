/*
 * Shows one glyph in a fixed square by calling a stored paint function, with the colour settled at
 * each repaint.
 */
#include "varnel/browser/widgets/page_kit/painted_icon.h"

#include "varnel_design/icons/browser_icon.h"

#include <QPainter>

namespace varnel::browser {

PaintedIcon::PaintedIcon(IconPainter painter, int size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), painter_(std::move(painter)), size_(size), color_(color) {
  setFixedSize(size, size);
}

void PaintedIcon::paintEvent(QPaintEvent*) {
  // Calling an empty std::function would throw, so without a painter the box stays blank.
  if (!painter_) {
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter_(painter, QRectF(rect()), color_.value_or(design::ambientIconColor(this)));
}

}  // namespace varnel::browser
