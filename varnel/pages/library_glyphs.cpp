/*
 * Draws the library icons as simple vector shapes. libraryIcon wraps a glyph in a function that
 * can be called later with a painter, and paintLibraryGlyph then picks the shapes by a switch. A
 * GlyphGrid is set up for the given box and colour first, and the shapes share one set of
 * coordinates, between 2.5 and 21.5 with the middle at 12, whatever the size of the box. Arc
 * angles follow QPainter: sixteenths of a degree, counted counter-clockwise from three o'clock,
 * with a negative span running clockwise.
 */
#include "varnel/pages/library_glyphs.h"

#include "varnel_design/icons/glyph_grid.h"

#include <QPainter>
#include <QPainterPath>

namespace varnel::pages {

namespace {

using P = QPointF;

void line(QPainter& painter, P from, P to) { painter.drawLine(from, to); }
// A polyline stays open between its last and first point; shapes that must close use drawPolygon,
// which adds that edge itself.
void poly(QPainter& painter, std::initializer_list<P> points) { painter.drawPolyline(QPolygonF(points)); }

void magnifier(QPainter& painter) {
  painter.drawEllipse(P(10, 10), 5.5, 5.5);
  // The handle starts about 5.66 from the lens centre, just outside the radius of 5.5, so it meets
  // the rim without entering the lens.
  line(painter, P(14, 14), P(20, 20));
}

void person(QPainter& painter, double cx, double top, double scale) {
  painter.drawEllipse(P(cx, top + 3.5 * scale), 3.5 * scale, 3.5 * scale);
  // Half a turn from three o'clock draws the upper half of the ellipse as shoulders. With cx 12,
  // top 3.5 and scale 1, the head is centred at (12, 7) and the shoulders rise from y 18.5 to
  // 12.5.
  painter.drawArc(QRectF(cx - 7 * scale, top + 9 * scale, 14 * scale, 12 * scale), 0, 180 * 16);
}

}  // namespace

void paintLibraryGlyph(QPainter& painter, LibraryGlyph glyph, const QRectF& box, const QColor& color) {
  // The named object lives until the function returns, so the shapes below are all drawn between
  // its construction and its destruction.
  design::GlyphGrid grid(painter, box, color);
  // There is no default case: a glyph without a case of its own draws nothing, so a new one needs
  // its shapes added here.
  switch (glyph) {
    case LibraryGlyph::bookmark:
      painter.drawPolygon(QPolygonF({P(6.5, 4), P(17.5, 4), P(17.5, 20), P(12, 16), P(6.5, 20)}));
      break;
    case LibraryGlyph::history:
      // Runs 310 degrees clockwise from 200, which leaves a 50 degree gap at the lower left; the
      // arrowhead sits near the start of the arc.
      painter.drawArc(QRectF(3.5, 3.5, 17, 17), 200 * 16, -310 * 16);
      poly(painter, {P(3, 7), P(4, 11), P(8, 10)});
      poly(painter, {P(12, 8), P(12, 12), P(15, 14)});
      break;
    case LibraryGlyph::searchOff:
      magnifier(painter);
      line(painter, P(4, 4), P(20, 20));
      break;
    case LibraryGlyph::trash:
      line(painter, P(4.5, 6.5), P(19.5, 6.5));
      poly(painter, {P(9.5, 6.5), P(10, 4), P(14, 4), P(14.5, 6.5)});
      poly(painter, {P(6.5, 6.5), P(7.5, 20), P(16.5, 20), P(17.5, 6.5)});
      line(painter, P(10.5, 10), P(10.5, 16.5));
      line(painter, P(13.5, 10), P(13.5, 16.5));
      break;
    case LibraryGlyph::moreHorizontal:
    case LibraryGlyph::moreVertical: {
      // The dots are filled discs, so the colour moves to the brush and the outline is switched
      // off. Both directions share the loop and differ in which axis takes the changing position.
      painter.setBrush(color);
      painter.setPen(Qt::NoPen);
      const bool across = glyph == LibraryGlyph::moreHorizontal;
      for (const double at : {6.0, 12.0, 18.0}) {
        painter.drawEllipse(across ? P(at, 12) : P(12, at), 1.8, 1.8);
      }
      break;
    }
    case LibraryGlyph::add:
      line(painter, P(12, 5), P(12, 19));
      line(painter, P(5, 12), P(19, 12));
      break;
    case LibraryGlyph::sweep:
      line(painter, P(15, 3), P(10, 12));
      painter.drawPolygon(QPolygonF({P(6, 12), P(14, 12), P(15, 20), P(4, 20)}));
      line(painter, P(8, 16), P(8, 20));
      line(painter, P(11, 16), P(11, 20));
      break;
    case LibraryGlyph::article:
      painter.drawRoundedRect(QRectF(4.5, 4, 15, 16), 2, 2);
      line(painter, P(8, 9), P(16, 9));
      line(painter, P(8, 12.5), P(16, 12.5));
      line(painter, P(8, 16), P(13, 16));
      break;
    case LibraryGlyph::book:
      // One unbroken line goes round both pages back to the top of the spine at (12, 6.5), then
      // down the spine to (12, 20.5).
      poly(painter, {P(12, 6.5), P(8, 4.5), P(3.5, 4.5), P(3.5, 18.5), P(8, 18.5), P(12, 20.5), P(16, 18.5),
                     P(20.5, 18.5), P(20.5, 4.5), P(16, 4.5), P(12, 6.5), P(12, 20.5)});
      break;
    case LibraryGlyph::doneAll:
      poly(painter, {P(2.5, 12.5), P(7, 17), P(15, 8)});
      poly(painter, {P(11, 16), P(12, 17), P(21.5, 7)});
      break;
    case LibraryGlyph::download:
      line(painter, P(12, 4), P(12, 15));
      poly(painter, {P(7.5, 10.5), P(12, 15), P(16.5, 10.5)});
      line(painter, P(5, 19.5), P(19, 19.5));
      break;
    case LibraryGlyph::folder:
      painter.drawPolygon(
          QPolygonF({P(3.5, 6), P(9.5, 6), P(11.5, 8.5), P(20.5, 8.5), P(20.5, 19), P(3.5, 19)}));
      break;
    case LibraryGlyph::chart:
      line(painter, P(4, 20), P(20, 20));
      line(painter, P(7, 17), P(7, 12));
      line(painter, P(12, 17), P(12, 6));
      line(painter, P(17, 17), P(17, 9));
      break;
    case LibraryGlyph::person:
      person(painter, 12, 3.5, 1.0);
      break;
    case LibraryGlyph::check:
      poly(painter, {P(5, 12.5), P(10, 17.5), P(19.5, 7)});
      break;
    case LibraryGlyph::close:
      line(painter, P(6, 6), P(18, 18));
      line(painter, P(18, 6), P(6, 18));
      break;
    case LibraryGlyph::question:
      painter.drawEllipse(P(12, 12), 8.5, 8.5);
      // From 160 degrees, 250 clockwise ends at -90, the lowest point of the circle. That is (12,
      // 12.5), exactly where the stem below begins.
      painter.drawArc(QRectF(9, 6.5, 6, 6), 160 * 16, -250 * 16);
      line(painter, P(12, 12.5), P(12, 14));
      // A stroke only 0.2 long, which shows as a dot through the width of the pen.
      line(painter, P(12, 17), P(12, 17.2));
      break;
    case LibraryGlyph::bug:
      painter.drawRoundedRect(QRectF(7.5, 8, 9, 12), 4.5, 4.5);
      line(painter, P(12, 11), P(12, 20));
      for (const double y : {10.0, 14.0, 18.0}) {
        line(painter, P(4, y), P(7.5, y));
        line(painter, P(16.5, y), P(20, y));
      }
      poly(painter, {P(9, 8), P(9, 5), P(15, 5), P(15, 8)});
      break;
    case LibraryGlyph::trendDown:
      poly(painter, {P(3, 7), P(9.5, 13.5), P(13, 10), P(20.5, 17.5)});
      poly(painter, {P(15, 17.5), P(20.5, 17.5), P(20.5, 12)});
      break;
    case LibraryGlyph::chat:
      painter.drawPolygon(QPolygonF({P(4, 5), P(20, 5), P(20, 16), P(9, 16), P(5, 20), P(5, 16), P(4, 16)}));
      break;
    case LibraryGlyph::copy:
      painter.drawRoundedRect(QRectF(8.5, 8.5, 11, 12), 1.5, 1.5);
      // The sheet behind is left open: its line starts on the top edge of the front sheet and ends
      // on its left edge, so no hidden part shows through.
      poly(painter, {P(15.5, 8.5), P(15.5, 4), P(4.5, 4), P(4.5, 16.5), P(8.5, 16.5)});
      break;
    case LibraryGlyph::accountCircle:
      painter.drawEllipse(P(12, 12), 9, 9);
      painter.drawEllipse(P(12, 10), 3, 3);
      // Covers 30 to 150 degrees, the top of an ellipse centred at (12, 18), so the shoulders stay
      // inside the outer circle.
      painter.drawArc(QRectF(6.5, 14, 11, 8), 30 * 16, 120 * 16);
      break;
    case LibraryGlyph::mail:
      painter.drawRoundedRect(QRectF(3.5, 5.5, 17, 13), 1.5, 1.5);
      poly(painter, {P(4, 6.5), P(12, 12.5), P(20, 6.5)});
      break;
    case LibraryGlyph::premium:
      painter.drawPolygon(QPolygonF({P(4, 9), P(8, 4.5), P(16, 4.5), P(20, 9), P(12, 20)}));
      line(painter, P(4, 9), P(20, 9));
      break;
    case LibraryGlyph::logout:
      // The bracket is open on the right and the arrow leaves through the opening; login mirrors
      // the bracket, and its arrow points into it.
      poly(painter, {P(10, 4), P(4, 4), P(4, 20), P(10, 20)});
      line(painter, P(9, 12), P(20, 12));
      poly(painter, {P(16, 8), P(20, 12), P(16, 16)});
      break;
    case LibraryGlyph::login:
      poly(painter, {P(14, 4), P(20, 4), P(20, 20), P(14, 20)});
      line(painter, P(4, 12), P(15, 12));
      poly(painter, {P(11, 8), P(15, 12), P(11, 16)});
      break;
    case LibraryGlyph::refresh:
      // The arc starts at 60 degrees and runs 300 counter-clockwise to three o'clock, leaving the
      // gap at the upper right, with the arrowhead at the starting end.
      painter.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 300 * 16);
      poly(painter, {P(15.5, 3.5), P(16, 6.5), P(19, 6)});
      break;
    case LibraryGlyph::open:
      poly(painter, {P(13, 4), P(20, 4), P(20, 11)});
      line(painter, P(20, 4), P(11, 13));
      // The frame stays open at its upper right corner to make room for the arrow.
      poly(painter, {P(17, 14), P(17, 20), P(4, 20), P(4, 7), P(10, 7)});
      break;
    case LibraryGlyph::edit:
      painter.drawPolygon(QPolygonF({P(4, 20), P(5, 15.5), P(15.5, 5), P(19, 8.5), P(8.5, 19)}));
      break;
    case LibraryGlyph::link:
      // The radius is half the height of 7, which makes each link a capsule. The two overlap by
      // one unit, from x 11.5 to 12.5.
      painter.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
      painter.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
      break;
    case LibraryGlyph::share:
      painter.drawEllipse(P(17.5, 6), 2.5, 2.5);
      painter.drawEllipse(P(6.5, 12), 2.5, 2.5);
      painter.drawEllipse(P(17.5, 18), 2.5, 2.5);
      // The connecting lines stop at the rims instead of the centres. From (6.5, 12) towards
      // (17.5, 6), the radius of 2.5 covers about (2.2, -1.2), which gives (8.7, 10.8).
      line(painter, P(8.7, 10.8), P(15.3, 7.2));
      line(painter, P(8.7, 13.2), P(15.3, 16.8));
      break;
    case LibraryGlyph::info:
      painter.drawEllipse(P(12, 12), 8.5, 8.5);
      line(painter, P(12, 11), P(12, 16.5));
      line(painter, P(12, 7.8), P(12, 8));
      break;
    case LibraryGlyph::expandMore:
      poly(painter, {P(7, 10), P(12, 15), P(17, 10)});
      break;
    case LibraryGlyph::expandLess:
      poly(painter, {P(7, 14), P(12, 9), P(17, 14)});
      break;
  }
}

browser::IconPainter libraryIcon(LibraryGlyph glyph) {
  // The glyph is captured by value, so the function can outlive this call; box and colour arrive
  // with each painting, which lets one icon serve several sizes and colours.
  return [glyph](QPainter& painter, const QRectF& box, const QColor& color) {
    paintLibraryGlyph(painter, glyph, box, color);
  };
}

}  // namespace varnel::pages
