/*
 * Strokes one menu symbol into a rectangle the caller picks. The two stars go straight to the
 * shared chrome glyph painter. Other symbols first get a common setup of antialiasing, a map from
 * a 24 by 24 unit grid onto the box, and a round pen without fill; then one switch case draws the
 * shape in grid units. The painter's state is saved before that setup and restored after the
 * switch, so the caller's transform, pen and brush come back unchanged.
 */
#include "varnel/browser/widgets/menu_glyphs.h"

#include "varnel_design/icons/browser_glyphs.h"

#include <QPainter>
#include <QPainterPath>

namespace varnel::browser {

namespace {

void line(QPainter& p, double x1, double y1, double x2, double y2) {
  p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

// The line stays open at its ends: a closed outline has to repeat its first point, as the
// extension's does across its pieces.
void polyline(QPainter& p, std::initializer_list<QPointF> points) { p.drawPolyline(QPolygonF(points)); }

}  // namespace

void paintMenuGlyph(QPainter& painter, MenuGlyph glyph, const QRectF& box, const QColor& color) {
  if (glyph == MenuGlyph::starOutline || glyph == MenuGlyph::starFilled) {
    // The stars leave before the transform is set, so the chrome painter gets the caller's box and
    // coordinates as they are.
    design::paintChromeGlyph(
        painter, glyph == MenuGlyph::starFilled ? design::ChromeGlyph::starFilled : design::ChromeGlyph::star,
        box, color);
    return;
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(box.topLeft());
  // Width and height scale separately, so a box that is not square stretches the shape. The pen
  // scales too: in an 18 pixel box one unit is 0.75 pixels, for lengths and stroke alike.
  painter.scale(box.width() / 24.0, box.height() / 24.0);
  painter.setPen(QPen(color, design::kGlyphStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  switch (glyph) {
    case MenuGlyph::home:
      polyline(painter, {{4, 11}, {12, 4}, {20, 11}});
      polyline(painter, {{6.5, 9.5}, {6.5, 20}, {17.5, 20}, {17.5, 9.5}});
      break;
    case MenuGlyph::group:
      painter.drawRoundedRect(QRectF(3.5, 7, 13, 10), 2, 2);
      polyline(painter, {{7.5, 4}, {20.5, 4}, {20.5, 14}});
      break;
    case MenuGlyph::translate:
      line(painter, 3, 6, 13, 6);
      line(painter, 8, 4, 8, 6);
      polyline(painter, {{5, 6}, {7, 11}, {11, 15}});
      polyline(painter, {{11, 6}, {9, 11}, {4, 15}});
      polyline(painter, {{12, 20}, {16.5, 10}, {21, 20}});
      line(painter, 13.6, 17, 19.4, 17);
      break;
    case MenuGlyph::history:
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. This
      // arc starts at 200 degrees and runs 310 clockwise to 250, which leaves a 50 degree gap at
      // the lower left.
      painter.drawArc(QRectF(3.5, 3.5, 17, 17), 200 * 16, -310 * 16);
      polyline(painter, {{3, 8}, {4, 12}, {7.5, 10}});
      polyline(painter, {{12, 7.5}, {12, 12}, {15, 14}});
      break;
    case MenuGlyph::download:
      line(painter, 12, 4, 12, 15);
      polyline(painter, {{7, 10.5}, {12, 15.5}, {17, 10.5}});
      line(painter, 5, 20, 19, 20);
      break;
    case MenuGlyph::camera:
      painter.drawRoundedRect(QRectF(3, 7, 18, 13), 2.5, 2.5);
      polyline(painter, {{8, 7}, {9.5, 4.5}, {14.5, 4.5}, {16, 7}});
      painter.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
      break;
    case MenuGlyph::pdf:
      // One stroke draws the sheet and its fold: it returns to (14, 3.5) to close the outline,
      // then goes on through (14, 7.5) to (18, 7.5).
      polyline(painter,
               {{14, 3.5}, {6, 3.5}, {6, 20.5}, {18, 20.5}, {18, 7.5}, {14, 3.5}, {14, 7.5}, {18, 7.5}});
      line(painter, 9, 12, 15, 12);
      line(painter, 9, 16, 15, 16);
      break;
    case MenuGlyph::share:
      painter.drawEllipse(QPointF(18, 5.5), 2.5, 2.5);
      painter.drawEllipse(QPointF(6, 12), 2.5, 2.5);
      painter.drawEllipse(QPointF(18, 18.5), 2.5, 2.5);
      line(painter, 8.2, 10.8, 15.8, 6.7);
      line(painter, 8.2, 13.2, 15.8, 17.3);
      break;
    case MenuGlyph::extension:
      polyline(painter, {{5, 8}, {9, 8}, {9, 6.5}});
      // The negative span runs clockwise, so this knob bulges upward from the top edge, and the
      // next arc, from 90 degrees, bulges to the right.
      painter.drawArc(QRectF(9, 3.5, 4, 4), 180 * 16, -180 * 16);
      polyline(painter, {{13, 6.5}, {13, 8}, {17, 8}, {17, 12}, {18.5, 12}});
      painter.drawArc(QRectF(17, 12, 4, 4), 90 * 16, -180 * 16);
      polyline(painter, {{18.5, 16}, {17, 16}, {17, 20}, {5, 20}, {5, 8}});
      break;
    case MenuGlyph::monitor:
      painter.drawRoundedRect(QRectF(3, 4.5, 18, 12), 1.5, 1.5);
      line(painter, 12, 16.5, 12, 20);
      line(painter, 8, 20, 16, 20);
      break;
    case MenuGlyph::gear: {
      painter.drawEllipse(QPointF(12, 12), 3, 3);
      for (int i = 0; i < 8; ++i) {
        // Saving and restoring around each tooth keeps the rotations from adding up. For i = 2 the
        // turn is 90 degrees clockwise, and the tooth runs from (18, 12) to (20.5, 12).
        painter.save();
        painter.translate(12, 12);
        painter.rotate(45.0 * i);
        line(painter, 0, -6, 0, -8.5);
        painter.restore();
      }
      painter.drawEllipse(QPointF(12, 12), 6, 6);
      break;
    }
    case MenuGlyph::key:
      painter.drawEllipse(QPointF(8, 15), 4, 4);
      polyline(painter, {{10.8, 12.2}, {19, 4}});
      polyline(painter, {{16, 7}, {18.5, 9.5}});
      polyline(painter, {{14, 9}, {16, 11}});
      break;
    case MenuGlyph::help:
      painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
      // From 160 degrees, 250 clockwise end at the bottom of the circle, (12, 12), just above the
      // stem.
      painter.drawArc(QRectF(9.5, 7, 5, 5), 160 * 16, -250 * 16);
      polyline(painter, {{12, 12.5}, {12, 14}});
      // The round caps turn this line of a tenth of a unit into the dot.
      line(painter, 12, 17, 12, 17.1);
      break;
    case MenuGlyph::wallpaper:
      painter.drawRoundedRect(QRectF(3.5, 5, 17, 14), 2, 2);
      polyline(painter, {{3.5, 16}, {9, 11}, {13, 15}, {16, 12.5}, {20.5, 16.5}});
      painter.drawEllipse(QPointF(16, 9), 1.3, 1.3);
      break;
    case MenuGlyph::person:
      painter.drawEllipse(QPointF(12, 8), 3.8, 3.8);
      // The upper half of the ellipse only: the shoulders end at half its height, at y = 20.
      painter.drawArc(QRectF(4.5, 13.5, 15, 13), 0, 180 * 16);
      break;
    case MenuGlyph::openExternal:
      polyline(painter, {{11, 5}, {5, 5}, {5, 19}, {19, 19}, {19, 13}});
      polyline(painter, {{14, 4}, {20, 4}, {20, 10}});
      line(painter, 20, 4, 11, 13);
      break;
    case MenuGlyph::code:
      polyline(painter, {{8.5, 7}, {3.5, 12}, {8.5, 17}});
      polyline(painter, {{15.5, 7}, {20.5, 12}, {15.5, 17}});
      line(painter, 13.5, 5, 10.5, 19);
      break;
    case MenuGlyph::exit:
      polyline(painter, {{13, 4}, {5, 4}, {5, 20}, {13, 20}});
      line(painter, 10, 12, 20, 12);
      polyline(painter, {{16.5, 8.5}, {20, 12}, {16.5, 15.5}});
      break;
    case MenuGlyph::tabs:
      painter.drawRoundedRect(QRectF(3.5, 6, 17, 13), 2, 2);
      line(painter, 3.5, 10, 20.5, 10);
      line(painter, 10, 6, 10, 10);
      break;
    // Not reached, as both stars returned above; they are listed so that the switch names the
    // whole enum without a default.
    case MenuGlyph::starOutline:
    case MenuGlyph::starFilled:
      break;
  }
  painter.restore();
}

}  // namespace varnel::browser
