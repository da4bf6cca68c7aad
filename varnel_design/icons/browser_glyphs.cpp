#include "varnel_design/icons/browser_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace varnel::design {
namespace {

// Scales the painter to the grid and sets the one stroke every glyph shares.
class GridScope {
 public:
  GridScope(QPainter& painter, const QRectF& box, const QColor& color, double stroke) : painter_(painter) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.translate(box.topLeft());
    painter_.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
  }
  ~GridScope() { painter_.restore(); }
  GridScope(const GridScope&) = delete;
  GridScope& operator=(const GridScope&) = delete;

 private:
  QPainter& painter_;
};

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

void line(QPainter& painter, double x1, double y1, double x2, double y2) {
  painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void circle(QPainter& painter, double cx, double cy, double r) { painter.drawEllipse(QPointF(cx, cy), r, r); }

void paintReload(QPainter& painter) {
  // Qt measures arcs counter-clockwise in degrees; the glyph starts at -0.5 rad and sweeps 306 degrees
  // clockwise on screen (y downwards).
  const double startDegrees = 0.5 * 180.0 / std::numbers::pi;
  QPainterPath arc;
  const QRectF circleBox(4, 4, 16, 16);
  arc.arcMoveTo(circleBox, startDegrees);
  arc.arcTo(circleBox, startDegrees, -306.0);
  painter.drawPath(arc);
  polyline(painter, {{20, 3}, {20, 9}, {14, 9}});
}

void paintAssistant(QPainter& painter) {
  QPainterPath path;
  path.moveTo(6, 18);
  path.lineTo(3, 21);
  path.lineTo(3.7, 15);
  path.cubicTo(1, 7, 6, 3, 12, 3);
  path.cubicTo(18, 3, 22, 7, 21, 13);
  path.cubicTo(20, 18, 14, 21, 6, 18);
  painter.drawPath(path);
  line(painter, 9, 9, 9, 12);
  line(painter, 15, 9, 15, 12);
}

void paintLink(QPainter& painter) {
  painter.save();
  painter.translate(12, 12);
  painter.rotate(-45);
  painter.drawRoundedRect(QRectF(-4, -10, 8, 10), 4, 4);
  painter.drawRoundedRect(QRectF(-4, 0, 8, 10), 4, 4);
  line(painter, 0, -4, 0, 4);
  painter.restore();
}

void paintWaveform(QPainter& painter) {
  const double xs[] = {4, 8, 12, 16, 20};
  const double lengths[] = {5, 11, 18, 11, 5};
  for (int i = 0; i < 5; ++i) line(painter, xs[i], 12 - lengths[i] / 2, xs[i], 12 + lengths[i] / 2);
}

void paintStop(QPainter& painter, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
}

}  // namespace

void paintBrowserSymbol(QPainter& painter, BrowserSymbol symbol, const QRectF& box, const QColor& color) {
  GridScope scope(painter, box, color, kGlyphStroke);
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
      line(painter, 6, 6, 18, 18);
      line(painter, 18, 6, 6, 18);
      break;
    case BrowserSymbol::plus:
      line(painter, 12, 5, 12, 19);
      line(painter, 5, 12, 19, 12);
      break;
    case BrowserSymbol::chevron:
      polyline(painter, {{6, 9}, {12, 15}, {18, 9}});
      break;
    case BrowserSymbol::search:
      circle(painter, 10, 10, 6);
      line(painter, 14.5, 14.5, 20, 20);
      break;
    case BrowserSymbol::assistant:
      paintAssistant(painter);
      break;
    case BrowserSymbol::sidebar:
      painter.drawRoundedRect(QRectF(3, 4, 18, 16), 3, 3);
      line(painter, 15, 4, 15, 20);
      break;
    case BrowserSymbol::link:
      paintLink(painter);
      break;
    case BrowserSymbol::waveform:
      paintWaveform(painter);
      break;
    case BrowserSymbol::send:
      line(painter, 12, 19, 12, 5);
      polyline(painter, {{6, 11}, {12, 5}, {18, 11}});
      break;
    case BrowserSymbol::stop:
      paintStop(painter, color);
      break;
  }
}

void paintIncognito(QPainter& painter, const QRectF& box, const QColor& color) {
  GridScope scope(painter, box, color, 1.8);
  polyline(painter, {{6, 11}, {8, 4}, {16, 4}, {18, 11}});
  line(painter, 3, 11, 21, 11);
  circle(painter, 7, 18, 3.5);
  circle(painter, 17, 18, 3.5);
  line(painter, 10.5, 17, 13.5, 17);
}

namespace {

QPainterPath starPath() {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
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
  GridScope scope(painter, box, color, kGlyphStroke);
  switch (glyph) {
    case ChromeGlyph::moreVertical:
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      for (double y : {5.5, 12.0, 18.5}) circle(painter, 12, y, 1.7);
      break;
    case ChromeGlyph::globe:
      circle(painter, 12, 12, 9);
      painter.drawEllipse(QPointF(12, 12), 4, 9);
      line(painter, 3, 12, 21, 12);
      break;
    case ChromeGlyph::compass:
      circle(painter, 12, 12, 9);
      polyline(painter, {{15.5, 8.5}, {13.5, 13.5}, {8.5, 15.5}, {10.5, 10.5}, {15.5, 8.5}});
      break;
    case ChromeGlyph::privateEye:
      painter.drawPath([] {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        eye.quadTo(12, 3, 21.5, 12);
        eye.quadTo(12, 21, 2.5, 12);
        return eye;
      }());
      circle(painter, 12, 12, 3);
      line(painter, 4, 20, 20, 4);
      break;
    case ChromeGlyph::star:
      painter.drawPath(starPath());
      break;
    case ChromeGlyph::starFilled:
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
