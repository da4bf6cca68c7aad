/*
 * Draws the small line icons of the home page by mapping a 24 by 24 grid onto the given box and
 * stroking the chosen shape in one colour, leaving the painter as it was found.
 */
#include "varnel/browser/home/home_glyphs.h"

#include "varnel_design/icons/browser_glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace varnel::browser {

void paintHomeGlyph(QPainter& painter, HomeGlyph glyph, const QRectF& box, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  // The pen is scaled along with the shape: a 48 by 48 box doubles both the coordinates and the
  // stroke width, and a box that is not square stretches the icon.
  painter.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, design::kGlyphStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  switch (glyph) {
    case HomeGlyph::clock:
      painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
      painter.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
      break;
    case HomeGlyph::bookmark:
      painter.drawPolygon(QPolygonF(
          {QPointF(6.5, 4), QPointF(17.5, 4), QPointF(17.5, 20), QPointF(12, 16), QPointF(6.5, 20)}));
      break;
    case HomeGlyph::tab:
      painter.drawRoundedRect(QRectF(3.5, 6, 17, 13), 2, 2);
      painter.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
      painter.drawLine(QPointF(10, 6), QPointF(10, 10));
      break;
    case HomeGlyph::microphone:
      painter.drawRoundedRect(QRectF(9, 3.5, 6, 11), 3, 3);
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
      // Starting at 180 and sweeping 180 gives the lower half, whose lowest point (12, 18) is
      // where the stem begins.
      painter.drawArc(QRectF(5.5, 6, 13, 12), 180 * 16, 180 * 16);
      painter.drawLine(QPointF(12, 18), QPointF(12, 21));
      break;
    case HomeGlyph::article:
      painter.drawRoundedRect(QRectF(4.5, 4, 15, 16), 2, 2);
      painter.drawLine(QPointF(8, 9), QPointF(16, 9));
      painter.drawLine(QPointF(8, 12.5), QPointF(16, 12.5));
      painter.drawLine(QPointF(8, 16), QPointF(13, 16));
      break;
    case HomeGlyph::brokenPicture:
      painter.drawRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
      painter.drawPolyline(
          QPolygonF({QPointF(4, 16), QPointF(9, 11), QPointF(13, 15), QPointF(16, 12.5), QPointF(20, 16)}));
      painter.drawLine(QPointF(3, 3), QPointF(21, 21));
      break;
  }
  // Undoes the translation, scale, pen and brush, so the caller can go on in its own coordinates.
  painter.restore();
}

}  // namespace varnel::browser
