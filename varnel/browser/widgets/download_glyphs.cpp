/*
 * Draws the download glyphs as vector strokes in a 24 by 24 coordinate space that is fitted to the
 * caller's box. One pen and an empty brush are set up for all of them, and the switch then draws
 * the shape asked for. The painter's state is saved first and restored last, so callers get it
 * back unchanged.
 */
#include "varnel/browser/widgets/download_glyphs.h"

#include "varnel_design/icons/browser_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace varnel::browser {

void paintDownloadGlyph(QPainter& painter, DownloadGlyph glyph, const QRectF& box, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  // The translation comes first, so it is not scaled: in a 48 by 48 box at (10, 10) the grid point
  // (12, 12) lands on (34, 34). The pen width is in grid units too and grows with the box.
  painter.scale(box.width() / 24.0, box.height() / 24.0);
  painter.setPen(QPen(color, design::kGlyphStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  switch (glyph) {
    case DownloadGlyph::image: {
      painter.drawRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.5, 2.5);
      painter.drawEllipse(QPointF(9, 9.5), 1.6, 1.6);
      QPainterPath hills;
      hills.moveTo(4, 17.5);
      hills.lineTo(9.5, 12.5);
      hills.lineTo(13, 15.5);
      hills.lineTo(15.5, 13);
      hills.lineTo(20, 17);
      painter.drawPath(hills);
      break;
    }
    case DownloadGlyph::document: {
      QPainterPath page;
      page.moveTo(14, 3.5);
      page.lineTo(6.5, 3.5);
      // The control point is the square corner itself, which rounds the corner by 1.5 units.
      page.quadTo(5, 3.5, 5, 5);
      page.lineTo(5, 19);
      page.quadTo(5, 20.5, 6.5, 20.5);
      page.lineTo(17.5, 20.5);
      page.quadTo(19, 20.5, 19, 19);
      page.lineTo(19, 8.5);
      page.closeSubpath();
      // A second subpath for the folded corner; the slanted edge is already there from closing the
      // outline.
      page.moveTo(14, 3.5);
      page.lineTo(14, 8.5);
      page.lineTo(19, 8.5);
      painter.drawPath(page);
      painter.drawLine(QPointF(8.5, 13), QPointF(15.5, 13));
      painter.drawLine(QPointF(8.5, 16.5), QPointF(15.5, 16.5));
      break;
    }
    case DownloadGlyph::pause:
      painter.drawLine(QPointF(9, 6), QPointF(9, 18));
      painter.drawLine(QPointF(15, 6), QPointF(15, 18));
      break;
    case DownloadGlyph::play: {
      QPainterPath triangle;
      triangle.moveTo(8, 5.5);
      triangle.lineTo(18.5, 12);
      triangle.lineTo(8, 18.5);
      triangle.closeSubpath();
      painter.drawPath(triangle);
      break;
    }
    case DownloadGlyph::warning: {
      QPainterPath sign;
      sign.moveTo(12, 3.5);
      sign.lineTo(21.5, 20);
      sign.lineTo(2.5, 20);
      sign.closeSubpath();
      painter.drawPath(sign);
      painter.drawLine(QPointF(12, 9.5), QPointF(12, 14));
      // The dot is filled rather than stroked: with the pen left on, the outline would make it
      // larger than its 1.1 radius.
      painter.setBrush(color);
      painter.setPen(Qt::NoPen);
      painter.drawEllipse(QPointF(12, 17), 1.1, 1.1);
      break;
    }
  }
  painter.restore();
}

}  // namespace varnel::browser
