/*
 * Paints the mark on its own 18-unit grid, either into a caller's painter or through a fixed-size
 * widget that hands its whole rectangle to the same function.
 */
#include "varnel_design/icons/product_logo.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace varnel::design {

void paintProductLogo(QPainter& painter, const QRectF& box, const QColor& fill, const QColor& ink) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  painter.scale(box.width() / 18.0, box.height() / 18.0);
  QPainterPath badge;
  badge.addRoundedRect(QRectF(0, 0, 18, 18), 5, 5);
  painter.fillPath(badge, fill);
  painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPolyline(QPolygonF({{5, 5}, {9, 13}, {13, 5}}));
  painter.restore();
}

ProductLogo::ProductLogo(int size, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("product-logo"));
  setFixedSize(size, size);
  // Clicks and hovers pass to whatever lies under the mark, as if it were not there.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProductLogo::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Read at each paint, so a changed palette shows with the next repaint.
  paintProductLogo(painter, QRectF(rect()), palette().color(QPalette::Highlight),
                   palette().color(QPalette::HighlightedText));
}

}  // namespace varnel::design
