/*
 * Draws a clock centred in the given box, scaled to its shorter side, and restores the painter's
 * state afterwards.
 */
#include "varnel/pages/research_clock_glyph.h"

#include <QPainter>
#include <QPen>

namespace varnel::pages {

void paintResearchClock(QPainter& painter, const QRectF& box, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(box.width(), box.height());
  // For a side of 30 the face is 24 across and the pen 2.5 wide; below 14.4 the pen stays at 1.2.
  const QRectF face(box.center().x() - side * 0.4, box.center().y() - side * 0.4, side * 0.8, side * 0.8);
  QPen pen(color, std::max<qreal>(1.2, side / 12));
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(face);
  const QPointF centre = face.center();
  painter.drawLine(centre, centre + QPointF(0, -side * 0.26));
  painter.drawLine(centre, centre + QPointF(side * 0.18, side * 0.08));
  painter.restore();
}

}  // namespace varnel::pages
