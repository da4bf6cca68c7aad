#include "varnel/browser/widgets/page_kit/card_surface.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QPainter>

namespace varnel::browser::page_kit {

CardSurface::CardSurface(QWidget* parent) : QWidget(parent) {}

void CardSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor border = outline(this);
  border.setAlphaF(border.alphaF() * 0.8);
  painter.setPen(QPen(border, 1));
  painter.setBrush(surface(this));
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

}  // namespace varnel::browser::page_kit
