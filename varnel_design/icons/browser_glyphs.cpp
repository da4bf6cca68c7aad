/*
 * Draws glyphs from lines, curves and circles in the coordinates of a 24-unit grid. Each of the
 * three public functions first sets up a GlyphGrid for the box and colour, then draws directly or
 * through helpers that count on those coordinates. Filled glyphs set the brush themselves, and the
 * stop square and the three dots also switch the pen off so that no stroke widens them.
 */
#include "varnel_design/icons/browser_glyphs.h"

#include "varnel_design/icons/glyph_grid.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace varnel::design {
namespace {

// Draws the points as one path, so that the corners are pen joins and not the caps of separate
// lines. The path is not closed: a closed figure has to repeat its first point, as the compass
// needle does.
void polyline(QPainter& painter, std::initializer_list<QPointF> points) {
  QPainterPath path;
  bool first = true;
  for (const auto& point : points) {
    if (first)
      path.moveTo(point);
    else
      path.lineTo(point);
    first = false;
  }
  painter.drawPath(path);
}

void circle(QPainter& painter, double cx, double cy, double r) { painter.drawEllipse(QPointF(cx, cy), r, r); }

void paintReload(QPainter& painter) {
  // Qt measures arcs counter-clockwise in degrees; the glyph starts at -0.5 rad and sweeps 306 degrees
  // clockwise on screen (y downwards).
  const double startDegrees = 0.5 * 180.0 / std::numbers::pi;
  // The arc starts about 28.6 degrees above three o'clock and ends at 28.6 - 306 = -277.4, which
  // is 82.6 degrees, just right of the top. The gap of 54 degrees is where the arrow head sits.
  // Without arcMoveTo, arcTo would first draw a line from (0, 0) to the start of the arc.
  QPainterPath arc;
  const QRectF circleBox(4, 4, 16, 16);
  arc.arcMoveTo(circleBox, startDegrees);
  arc.arcTo(circleBox, startDegrees, -306.0);
  painter.drawPath(arc);
  polyline(painter, {{20, 3}, {20, 9}, {14, 9}});
}

void paintAssistant(QPainter& painter) {
  QPainterPath path;
  // The outline begins and ends at (6, 18), so it closes without closeSubpath; a change to the
  // start point must be made in the last curve too.
  path.moveTo(6, 18);
  path.lineTo(3, 21);
  path.lineTo(3.7, 15);
  path.cubicTo(1, 7, 6, 3, 12, 3);
  path.cubicTo(18, 3, 22, 7, 21, 13);
  path.cubicTo(20, 18, 14, 21, 6, 18);
  painter.drawPath(path);
  gridLine(painter, 9, 9, 9, 12);
  gridLine(painter, 15, 9, 15, 12);
}

void paintLink(QPainter& painter) {
  painter.save();
  // With the origin at the grid's centre, both rings can be given upright and turned together, 45
  // degrees counter-clockwise on screen. The corner radius of 4 is half the width of 8, which
  // makes the ends fully round. restore() brings back the grid's own origin.
  painter.translate(12, 12);
  painter.rotate(-45);
  painter.drawRoundedRect(QRectF(-4, -10, 8, 10), 4, 4);
  painter.drawRoundedRect(QRectF(-4, 0, 8, 10), 4, 4);
  gridLine(painter, 0, -4, 0, 4);
  painter.restore();
}

void paintWaveform(QPainter& painter) {
  const double xs[] = {4, 8, 12, 16, 20};
  const double lengths[] = {5, 11, 18, 11, 5};
  // Bars are centred on y = 12, so the length 18 runs from 3 to 21. The two arrays pair up by
  // index and must both keep as many entries as the loop counts.
  for (int i = 0; i < 5; ++i) gridLine(painter, xs[i], 12 - lengths[i] / 2, xs[i], 12 + lengths[i] / 2);
}

void paintStop(QPainter& painter, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
}

// A loudspeaker with two sound waves, the mark of reading aloud.
void paintSpeaker(QPainter& painter) {
  QPainterPath body;
  body.moveTo(4, 9.5);
  body.lineTo(7.5, 9.5);
  body.lineTo(12, 5.5);
  body.lineTo(12, 18.5);
  body.lineTo(7.5, 14.5);
  body.lineTo(4, 14.5);
  body.closeSubpath();
  painter.drawPath(body);
  QPainterPath waves;
  // Each wave is centred on three o'clock: 45 down to -45 degrees for the inner one, 50 down to
  // -50 for the outer. The second arcMoveTo keeps the waves from being joined by a line.
  waves.arcMoveTo(QRectF(11, 8, 8, 8), 45);
  waves.arcTo(QRectF(11, 8, 8, 8), 45, -90);
  waves.arcMoveTo(QRectF(9, 4, 16, 16), 50);
  waves.arcTo(QRectF(9, 4, 16, 16), 50, -100);
  painter.drawPath(waves);
}

}  // namespace

void paintBrowserSymbol(QPainter& painter, BrowserSymbol symbol, const QRectF& box, const QColor& color) {
  GlyphGrid grid(painter, box, color);
  switch (symbol) {
    case BrowserSymbol::back:
      polyline(painter, {{14, 5}, {7, 12}, {14, 19}});
      break;
    case BrowserSymbol::forward:
      polyline(painter, {{10, 5}, {17, 12}, {10, 19}});
      break;
    case BrowserSymbol::reload:
      paintReload(painter);
      break;
    case BrowserSymbol::close:
      gridLine(painter, 6, 6, 18, 18);
      gridLine(painter, 18, 6, 6, 18);
      break;
    case BrowserSymbol::plus:
      gridLine(painter, 12, 5, 12, 19);
      gridLine(painter, 5, 12, 19, 12);
      break;
    case BrowserSymbol::chevron:
      polyline(painter, {{6, 9}, {12, 15}, {18, 9}});
      break;
    case BrowserSymbol::search:
      circle(painter, 10, 10, 6);
      // The handle starts just outside the lens, whose edge on this diagonal is at 10 + 6 * 0.707,
      // about 14.24.
      gridLine(painter, 14.5, 14.5, 20, 20);
      break;
    case BrowserSymbol::assistant:
      paintAssistant(painter);
      break;
    case BrowserSymbol::sidebar:
      painter.drawRoundedRect(QRectF(3, 4, 18, 16), 3, 3);
      gridLine(painter, 15, 4, 15, 20);
      break;
    case BrowserSymbol::link:
      paintLink(painter);
      break;
    case BrowserSymbol::waveform:
      paintWaveform(painter);
      break;
    case BrowserSymbol::send:
      gridLine(painter, 12, 19, 12, 5);
      polyline(painter, {{6, 11}, {12, 5}, {18, 11}});
      break;
    case BrowserSymbol::stop:
      paintStop(painter, color);
      break;
    case BrowserSymbol::speaker:
      paintSpeaker(painter);
      break;
  }
}

void paintIncognito(QPainter& painter, const QRectF& box, const QColor& color) {
  GlyphGrid grid(painter, box, color, 1.8);
  polyline(painter, {{6, 11}, {8, 4}, {16, 4}, {18, 11}});
  gridLine(painter, 3, 11, 21, 11);
  circle(painter, 7, 18, 3.5);
  circle(painter, 17, 18, 3.5);
  // The bridge spans the gap between the two circles, 7 + 3.5 = 10.5 to 17 - 3.5 = 13.5, so its
  // ends depend on their centres and radius.
  gridLine(painter, 10.5, 17, 13.5, 17);
}

namespace {

QPainterPath starPath() {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    // Ten points, 36 degrees apart, alternate between the outer and the inner radius. The first
    // angle, -90 degrees, points up because y grows downwards: i = 0 gives (12, 3.3) and i = 1
    // about (14.47, 9.4). The centre lies at 12.8 because the lower tips reach only to about 20.5,
    // which leaves the star nearly centred in height.
    const double radius = i % 2 == 0 ? 9.5 : 4.2;
    const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const QPointF point(12 + radius * std::cos(angle), 12.8 + radius * std::sin(angle));
    if (i == 0)
      path.moveTo(point);
    else
      path.lineTo(point);
  }
  path.closeSubpath();
  return path;
}

}  // namespace

void paintChromeGlyph(QPainter& painter, ChromeGlyph glyph, const QRectF& box, const QColor& color) {
  GlyphGrid grid(painter, box, color);
  switch (glyph) {
    case ChromeGlyph::moreVertical:
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      for (double y : {5.5, 12.0, 18.5}) circle(painter, 12, y, 1.7);
      break;
    case ChromeGlyph::globe:
      circle(painter, 12, 12, 9);
      // The half-height of 9 equals the circle's radius, so the ellipse touches the circle at top
      // and bottom.
      painter.drawEllipse(QPointF(12, 12), 4, 9);
      gridLine(painter, 3, 12, 21, 12);
      break;
    case ChromeGlyph::compass:
      circle(painter, 12, 12, 9);
      polyline(painter, {{15.5, 8.5}, {13.5, 13.5}, {8.5, 15.5}, {10.5, 10.5}, {15.5, 8.5}});
      break;
    case ChromeGlyph::privateEye:
      painter.drawPath([] {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        // A quadratic curve rises only half way to its control point, so the lids reach y = 7.5
        // and 16.5, leaving room for the circle from 9 to 15.
        eye.quadTo(12, 3, 21.5, 12);
        eye.quadTo(12, 21, 2.5, 12);
        return eye;
      }());
      circle(painter, 12, 12, 3);
      gridLine(painter, 4, 20, 20, 4);
      break;
    case ChromeGlyph::star:
      painter.drawPath(starPath());
      break;
    case ChromeGlyph::starFilled:
      // The same path as the unfilled star keeps the outline in place when one glyph replaces the
      // other.
      painter.setBrush(color);
      painter.drawPath(starPath());
      break;
    case ChromeGlyph::chevronRight:
      polyline(painter, {{9, 5}, {16, 12}, {9, 19}});
      break;
    case ChromeGlyph::check:
      polyline(painter, {{5, 12.5}, {10, 17.5}, {19, 7}});
      break;
  }
}

}  // namespace varnel::design
