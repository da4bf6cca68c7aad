/*
 * Draws the developer tools' icons as strokes and small filled shapes instead of loading images.
 * paintDevToolsGlyph sets up a grid on the painter for the target box, and paint then picks the
 * shapes for one glyph. The coordinates of all glyphs share one scale, roughly 2 to 22 around a
 * centre at 12, with y growing downwards. The helpers take their colour from the painter's current
 * pen, so a glyph needs no colour of its own.
 */
#include "varnel/devtools/devtools_glyphs.h"

#include "varnel_design/icons/glyph_grid.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <initializer_list>

namespace varnel::devtools {

namespace {

constexpr double kStroke = 1.8;

// Draws one connected path, so corners are joined rather than made of separate line ends. The
// shape stays open unless the list ends with its first point again, as the bolt and the warning
// triangle do. A single point draws nothing.
void polyline(QPainter& p, std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (const QPointF& point : points) {
    if (first) {
      path.moveTo(point);
    } else {
      path.lineTo(point);
    }
    first = false;
  }
  p.drawPath(path);
}

void line(QPainter& p, double x1, double y1, double x2, double y2) {
  p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void circle(QPainter& p, double x, double y, double r) { p.drawEllipse(QPointF(x, y), r, r); }

// The pen's colour is read before the pen is removed, since setting Qt::NoPen would replace it
// with a default one. Without the outline the radius is exact, and restore gives the next strokes
// their pen back.
void dot(QPainter& p, double x, double y, double r) {
  p.save();
  p.setBrush(p.pen().color());
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(x, y), r, r);
  p.restore();
}

// Keeps the pen, so the shape grows by half the stroke width on each side. drawPolygon closes it,
// so callers do not repeat the first point as they do with polyline.
void filled(QPainter& p, std::initializer_list<QPointF> points) {
  p.save();
  p.setBrush(p.pen().color());
  p.drawPolygon(QPolygonF(QList<QPointF>(points)));
  p.restore();
}

// Each side curves towards the centre, which is its control point, and that makes a star with four
// tips. With centre (10, 13) and radius 7 the tips are at (10, 6), (17, 13), (10, 20) and (3, 13).
void sparkle(QPainter& p, double cx, double cy, double r) {
  QPainterPath path;
  path.moveTo(cx, cy - r);
  path.quadTo(cx, cy, cx + r, cy);
  path.quadTo(cx, cy, cx, cy + r);
  path.quadTo(cx, cy, cx - r, cy);
  path.quadTo(cx, cy, cx, cy - r);
  p.drawPath(path);
}

// Left edge and width are fixed, so drums stacked by their top and bottom line up. The dot sits at
// half height, at 6.25 for a drum from 3.5 to 9.
void drum(QPainter& p, double top, double bottom) {
  p.drawRoundedRect(QRectF(4, top, 16, bottom - top), 2, 2);
  dot(p, 7.5, (top + bottom) / 2, 1);
}

// The switch has no default, so a compiler can warn when a new glyph lacks a case; such a glyph
// would draw nothing.
void paint(QPainter& p, DevToolsGlyph glyph) {
  switch (glyph) {
    case DevToolsGlyph::tree:
      p.drawRect(QRectF(3, 3, 6, 5));
      p.drawRect(QRectF(15, 10, 6, 4));
      p.drawRect(QRectF(15, 17, 6, 4));
      // The trunk leaves the upper box at its bottom edge and ends at y 19, the middle of the
      // lowest box. The branch below meets the other box at its middle, y 12.
      polyline(p, {{6, 8}, {6, 19}, {15, 19}});
      line(p, 6, 12, 15, 12);
      break;
    case DevToolsGlyph::terminal:
      p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
      polyline(p, {{7, 9}, {10, 12}, {7, 15}});
      line(p, 12, 15, 17, 15);
      break;
    case DevToolsGlyph::braces:
      polyline(p, {{9, 4}, {7, 4}, {6, 6}, {6, 10}, {4, 12}, {6, 14}, {6, 18}, {7, 20}, {9, 20}});
      // The left brace mirrored about x 12: each x becomes 24 - x, so 9 turns into 15. Change both
      // together.
      polyline(p, {{15, 4}, {17, 4}, {18, 6}, {18, 10}, {20, 12}, {18, 14}, {18, 18}, {17, 20}, {15, 20}});
      break;
    case DevToolsGlyph::hub:
      circle(p, 12, 12, 3);
      circle(p, 12, 4, 1.8);
      circle(p, 4.5, 18, 1.8);
      circle(p, 19.5, 18, 1.8);
      // The spokes end about where the circles begin, so no line runs through a node: the middle
      // circle's top is at 12 - 3 = 9.
      line(p, 12, 6, 12, 9);
      line(p, 6, 17, 9.5, 14);
      line(p, 18, 17, 14.5, 14);
      break;
    case DevToolsGlyph::storage:
      drum(p, 3.5, 9);
      drum(p, 9.5, 15);
      drum(p, 15.5, 21);
      break;
    case DevToolsGlyph::storageOutlined:
      p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
      line(p, 4, 9.5, 20, 9.5);
      line(p, 4, 14.5, 20, 14.5);
      break;
    case DevToolsGlyph::barChart:
      line(p, 6, 20, 6, 11);
      line(p, 12, 20, 12, 4);
      line(p, 18, 20, 18, 14);
      break;
    case DevToolsGlyph::code:
      polyline(p, {{8, 7}, {3, 12}, {8, 17}});
      polyline(p, {{16, 7}, {21, 12}, {16, 17}});
      line(p, 14, 5, 10, 19);
      break;
    case DevToolsGlyph::sparkle:
      sparkle(p, 10, 13, 7);
      sparkle(p, 18, 5.5, 3);
      break;
    case DevToolsGlyph::close:
      line(p, 6, 6, 18, 18);
      line(p, 18, 6, 6, 18);
      break;
    case DevToolsGlyph::splitView:
      p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
      line(p, 3, 13, 21, 13);
      break;
    case DevToolsGlyph::dropDown:
      filled(p, {{7, 10}, {17, 10}, {12, 15}});
      break;
    case DevToolsGlyph::refresh: {
      // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
      // runs from 60 to 340 degrees and leaves a gap of 80 at the right, with the arrowhead at its
      // upper end.
      p.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
      filled(p, {{15.5, 3}, {19, 7.5}, {13.5, 8.5}});
      break;
    }
    case DevToolsGlyph::forward:
      line(p, 4, 12, 19, 12);
      polyline(p, {{13, 6}, {19, 12}, {13, 18}});
      break;
    case DevToolsGlyph::expandMore:
      // The same three corners as the drop-down arrow, but as an open stroke instead of a filled
      // triangle.
      polyline(p, {{7, 10}, {12, 15}, {17, 10}});
      break;
    case DevToolsGlyph::expandLess:
      polyline(p, {{7, 14}, {12, 9}, {17, 14}});
      break;
    case DevToolsGlyph::chevronRight:
      polyline(p, {{10, 7}, {15, 12}, {10, 17}});
      break;
    case DevToolsGlyph::globe:
      circle(p, 12, 12, 8.5);
      // As tall as the circle but narrower, so it touches it at top and bottom and reads as a
      // meridian.
      p.drawEllipse(QPointF(12, 12), 3.8, 8.5);
      line(p, 3.5, 12, 20.5, 12);
      break;
    case DevToolsGlyph::searchOff:
      circle(p, 10, 10, 6);
      line(p, 14.5, 14.5, 20, 20);
      line(p, 7, 7, 13, 13);
      break;
    case DevToolsGlyph::pointer:
      polyline(p, {{6, 3}, {6, 19}, {10, 15}, {13, 21}, {15.5, 20}, {12.5, 14}, {18, 14}, {6, 3}});
      break;
    case DevToolsGlyph::copy:
      p.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
      // The back sheet's outline stops short of the front sheet, which starts at x 8 and y 8. Its
      // covered part is left out rather than painted over.
      polyline(p, {{16, 5}, {16, 3}, {4, 3}, {4, 17}, {6, 17}});
      break;
    case DevToolsGlyph::add:
      line(p, 12, 5, 12, 19);
      line(p, 5, 12, 19, 12);
      break;
    case DevToolsGlyph::bolt:
      polyline(p, {{13, 2.5}, {5, 13.5}, {11.5, 13.5}, {10.5, 21.5}, {19, 10.5}, {12.5, 10.5}, {13, 2.5}});
      break;
    case DevToolsGlyph::errorOutline:
      circle(p, 12, 12, 8.5);
      line(p, 12, 7.5, 12, 13);
      dot(p, 12, 16.3, 1.1);
      break;
    case DevToolsGlyph::warning:
      polyline(p, {{12, 3.5}, {21, 19.5}, {3, 19.5}, {12, 3.5}});
      line(p, 12, 9.5, 12, 14);
      dot(p, 12, 16.8, 1.1);
      break;
    case DevToolsGlyph::circleOutline:
      circle(p, 12, 12, 8);
      break;
    case DevToolsGlyph::resultArrow:
      polyline(p, {{6, 4}, {6, 14}, {19, 14}});
      polyline(p, {{15, 10}, {19, 14}, {15, 18}});
      break;
    case DevToolsGlyph::clear:
      circle(p, 12, 12, 8.5);
      line(p, 6, 18, 18, 6);
      break;
    case DevToolsGlyph::play:
      filled(p, {{8, 5}, {19, 12}, {8, 19}});
      break;
    case DevToolsGlyph::pause:
      line(p, 9, 5, 9, 19);
      line(p, 15, 5, 15, 19);
      break;
    case DevToolsGlyph::arrowUp:
      line(p, 12, 19, 12, 5);
      polyline(p, {{6, 11}, {12, 5}, {18, 11}});
      break;
    case DevToolsGlyph::search:
      circle(p, 10, 10, 6);
      line(p, 14.5, 14.5, 20, 20);
      break;
    case DevToolsGlyph::script:
      // One stroke goes round the page, returns to (14, 3) and then draws the folded corner. The
      // style sheet and document glyphs repeat these points, so the three stay alike only if they
      // are changed together.
      polyline(p, {{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}, {14, 3}, {14, 7}, {18, 7}});
      polyline(p, {{11, 11}, {9, 14}, {11, 17}});
      polyline(p, {{13, 11}, {15, 14}, {13, 17}});
      break;
    case DevToolsGlyph::styleSheet:
      polyline(p, {{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}, {14, 3}, {14, 7}, {18, 7}});
      line(p, 9, 12, 15, 12);
      line(p, 9, 15.5, 15, 15.5);
      dot(p, 9, 18.5, 0.9);
      break;
    case DevToolsGlyph::image:
      p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
      circle(p, 8.5, 9.5, 1.6);
      polyline(p, {{3.5, 18}, {9, 13}, {13, 16.5}, {16, 14}, {20.5, 18}});
      break;
    case DevToolsGlyph::document:
      polyline(p, {{14, 3}, {6, 3}, {6, 21}, {18, 21}, {18, 7}, {14, 3}, {14, 7}, {18, 7}});
      line(p, 9, 12, 15, 12);
      line(p, 9, 16, 15, 16);
      break;
    case DevToolsGlyph::travelExplore:
      circle(p, 11, 11, 7.5);
      p.drawEllipse(QPointF(11, 11), 3.2, 7.5);
      line(p, 3.5, 11, 18.5, 11);
      line(p, 16.5, 16.5, 21, 21);
      break;
    case DevToolsGlyph::info:
      circle(p, 12, 12, 8.5);
      line(p, 12, 11, 12, 16.5);
      dot(p, 12, 7.8, 1.1);
      break;
    case DevToolsGlyph::cookie:
      p.drawArc(QRectF(3.5, 3.5, 17, 17), 30 * 16, 300 * 16);
      polyline(p, {{20.2, 7.7}, {17, 8.5}, {15.5, 5.5}, {16.4, 4.6}});
      dot(p, 9, 10, 1.1);
      dot(p, 14, 14.5, 1.1);
      dot(p, 9.5, 16, 1.1);
      break;
    case DevToolsGlyph::dataUsage:
      // The negative span runs clockwise: from the top through 300 degrees, which leaves a gap of
      // 60 at the upper left. The short line marks the start.
      p.drawArc(QRectF(3.5, 3.5, 17, 17), 90 * 16, -300 * 16);
      line(p, 12, 3.5, 12, 8);
      break;
    case DevToolsGlyph::bug:
      p.drawRoundedRect(QRectF(8, 7, 8, 13), 4, 4);
      // The legs and feelers come in pairs mirrored about x 12, so moving one means moving its
      // partner.
      line(p, 8, 12, 4, 11);
      line(p, 16, 12, 20, 11);
      line(p, 8, 16, 4, 18);
      line(p, 16, 16, 20, 18);
      line(p, 10, 7, 8.5, 4);
      line(p, 14, 7, 15.5, 4);
      line(p, 12, 10, 12, 20);
      break;
    case DevToolsGlyph::dashboard:
      p.drawRect(QRectF(4, 4, 7, 9));
      p.drawRect(QRectF(13, 4, 7, 5));
      p.drawRect(QRectF(4, 15, 7, 5));
      p.drawRect(QRectF(13, 11, 7, 9));
      break;
  }
}

}  // namespace

void paintDevToolsGlyph(QPainter& painter, DevToolsGlyph glyph, const QRectF& box, const QColor& color) {
  // The grid is a named object so that it lives until paint has returned. Paint gets neither the
  // box nor the colour, so both must reach it through the painter the grid was built on.
  const design::GlyphGrid grid(painter, box, color, kStroke);
  paint(painter, glyph);
}

}  // namespace varnel::devtools
