/*
 * Draws line glyphs with QPainter in the coordinates of a 24-unit grid. paintAccountGlyph sets up
 * a GlyphGrid for the box and colour, then picks one paint function by the enum value. Those
 * functions get only the painter, so the set-up has to come before them; paintSparkle also takes
 * the colour, because it fills its shape.
 */
#include "varnel_design/icons/account_glyphs.h"

#include "varnel_design/icons/glyph_grid.h"

#include <QPainter>
#include <QPainterPath>

namespace varnel::design {

namespace {

void paintFamily(QPainter& painter) {
  painter.drawEllipse(QPointF(8, 7), 2.6, 2.6);
  painter.drawEllipse(QPointF(16, 7), 2.6, 2.6);
  painter.drawEllipse(QPointF(12, 13.5), 2, 2);
  // One path holds both outer figures: the second moveTo starts a new open subpath, so no line
  // runs from (8, 11.5) to (20, 20). The right half mirrors the left about x = 12, pairing 4 with
  // 20 and 8 with 16.
  QPainterPath adults;
  adults.moveTo(4, 20);
  adults.lineTo(4, 15);
  adults.quadTo(4, 11.5, 8, 11.5);
  adults.moveTo(20, 20);
  adults.lineTo(20, 15);
  adults.quadTo(20, 11.5, 16, 11.5);
  painter.drawPath(adults);
  QPainterPath child;
  child.moveTo(9.5, 20);
  child.quadTo(9.5, 16.5, 12, 16.5);
  child.quadTo(14.5, 16.5, 14.5, 20);
  painter.drawPath(child);
}

void paintDocument(QPainter& painter) {
  QPainterPath page;
  // Each rounded corner is a quadTo with the sharp corner as its control point, such as (5, 3)
  // between (6, 3) and (5, 4). closeSubpath then adds the diagonal from (19, 8) back to (14, 3),
  // which the polyline below completes to a folded corner.
  page.moveTo(14, 3);
  page.lineTo(6, 3);
  page.quadTo(5, 3, 5, 4);
  page.lineTo(5, 20);
  page.quadTo(5, 21, 6, 21);
  page.lineTo(18, 21);
  page.quadTo(19, 21, 19, 20);
  page.lineTo(19, 8);
  page.closeSubpath();
  painter.drawPath(page);
  painter.drawPolyline(QPolygonF({{14, 3}, {14, 8}, {19, 8}}));
  gridLine(painter, 8.5, 13, 15.5, 13);
  gridLine(painter, 8.5, 17, 15.5, 17);
}

void paintPolicy(QPainter& painter) {
  QPainterPath shield;
  shield.moveTo(12, 2.5);
  shield.lineTo(19.5, 5.5);
  shield.lineTo(19.5, 11);
  shield.cubicTo(19.5, 16, 16.5, 19.5, 12, 21.5);
  shield.cubicTo(7.5, 19.5, 4.5, 16, 4.5, 11);
  shield.lineTo(4.5, 5.5);
  shield.closeSubpath();
  painter.drawPath(shield);
  painter.drawPolyline(QPolygonF({{8.5, 12}, {11, 14.5}, {15.5, 9.5}}));
}

void paintOpenInNew(QPainter& painter) {
  QPainterPath box;
  // The outline stays open between (11, 4) and (20, 13) to leave room for the arrow, so it must
  // not be closed.
  box.moveTo(11, 4);
  box.lineTo(5, 4);
  box.quadTo(4, 4, 4, 5);
  box.lineTo(4, 19);
  box.quadTo(4, 20, 5, 20);
  box.lineTo(19, 20);
  box.quadTo(20, 20, 20, 19);
  box.lineTo(20, 13);
  painter.drawPath(box);
  painter.drawPolyline(QPolygonF({{14, 4}, {20, 4}, {20, 10}}));
  gridLine(painter, 20, 4, 11, 13);
}

QPainterPath sparkle(QPointF centre, double radius) {
  QPainterPath path;
  // The control points sit on the diagonals, 0.22 of the radius from the centre on each axis,
  // which pulls the sides inwards. With centre (10, 13) and radius 8 the offset is 1.76: the first
  // side leaves (10, 5), bends towards (11.76, 11.24) and ends at (18, 13).
  const double waist = radius * 0.22;
  path.moveTo(centre.x(), centre.y() - radius);
  path.quadTo(centre.x() + waist, centre.y() - waist, centre.x() + radius, centre.y());
  path.quadTo(centre.x() + waist, centre.y() + waist, centre.x(), centre.y() + radius);
  path.quadTo(centre.x() - waist, centre.y() + waist, centre.x() - radius, centre.y());
  path.quadTo(centre.x() - waist, centre.y() - waist, centre.x(), centre.y() - radius);
  return path;
}

void paintSparkle(QPainter& painter, const QColor& color) {
  painter.setBrush(color);
  painter.drawPath(sparkle({10, 13}, 8));
  painter.drawPath(sparkle({18.5, 5.5}, 3.5));
}

void paintLock(QPainter& painter) {
  painter.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
  QPainterPath shackle;
  shackle.moveTo(8, 10.5);
  shackle.lineTo(8, 7.5);
  // The curve peaks at y = 3.75, not 2.5, since a cubic with both control points 5 units above its
  // ends rises three quarters of that.
  shackle.cubicTo(8, 2.5, 16, 2.5, 16, 7.5);
  shackle.lineTo(16, 10.5);
  painter.drawPath(shackle);
  gridLine(painter, 12, 14.5, 12, 16.5);
}

void paintCloudOff(QPainter& painter) {
  QPainterPath cloud;
  cloud.moveTo(7, 19);
  cloud.cubicTo(2.5, 19, 2, 12.5, 6.5, 12);
  cloud.cubicTo(7, 7, 14, 5, 16.5, 9.5);
  cloud.cubicTo(21, 9.5, 22.5, 16, 18.5, 18.5);
  cloud.lineTo(18, 19);
  cloud.closeSubpath();
  painter.drawPath(cloud);
  gridLine(painter, 3, 3, 21, 21);
}

void paintShortText(QPainter& painter) {
  gridLine(painter, 4, 9, 20, 9);
  gridLine(painter, 4, 15, 14, 15);
}

void paintArrowForward(QPainter& painter) {
  gridLine(painter, 5, 12, 19, 12);
  painter.drawPolyline(QPolygonF({{13, 6}, {19, 12}, {13, 18}}));
}

}  // namespace

void paintAccountGlyph(QPainter& painter, AccountGlyph glyph, const QRectF& box, const QColor& color) {
  GlyphGrid grid(painter, box, color);
  // There is no default case, so a new enumerator draws nothing until it gets its own case here.
  switch (glyph) {
    case AccountGlyph::family:
      paintFamily(painter);
      break;
    case AccountGlyph::document:
      paintDocument(painter);
      break;
    case AccountGlyph::policy:
      paintPolicy(painter);
      break;
    case AccountGlyph::openInNew:
      paintOpenInNew(painter);
      break;
    case AccountGlyph::sparkle:
      paintSparkle(painter, color);
      break;
    case AccountGlyph::lock:
      paintLock(painter);
      break;
    case AccountGlyph::cloudOff:
      paintCloudOff(painter);
      break;
    case AccountGlyph::shortText:
      paintShortText(painter);
      break;
    case AccountGlyph::arrowForward:
      paintArrowForward(painter);
      break;
  }
}

}  // namespace varnel::design
