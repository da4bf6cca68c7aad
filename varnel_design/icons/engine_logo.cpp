/*
 * Paints search-engine marks from vector shapes and maps asset paths to them. engineLogoForAsset
 * turns a path into an enum value, and paintEngineLogo draws that value scaled into a box. A
 * LogoScope surrounds the drawing, so the paint functions may change pen and brush without undoing
 * it. They start with no pen but with whatever brush the caller had, so each sets its own before
 * it fills.
 */
#include "varnel_design/icons/engine_logo.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <array>
#include <utility>

namespace varnel::design {
namespace {

constexpr QRgb kOlvekViolet = 0xFF5748FF;

// Scales the painter to the grid for one mark and puts it back afterwards.
class LogoScope {
 public:
  LogoScope(QPainter& painter, const QRectF& box) : painter_(painter) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    // The offset is in the caller's units, so it must come before the scaling. For a box 48 wide
    // at x = 100, grid x = 12 lands at 100 + 24 = 124; in the reverse order the offset would be
    // doubled too, giving 224. Width and height scale separately, so a box that is not square
    // stretches the mark.
    painter_.translate(box.topLeft());
    painter_.scale(box.width() / 24.0, box.height() / 24.0);
    painter_.setPen(Qt::NoPen);
  }
  ~LogoScope() { painter_.restore(); }
  // A copy would call restore() a second time for a single save().
  LogoScope(const LogoScope&) = delete;
  LogoScope& operator=(const LogoScope&) = delete;

 private:
  QPainter& painter_;
};

// Leaves the pen off and the brush set, which the last ellipse of paintDuckDuckGo relies on for
// having no outline.
void fillDisc(QPainter& painter, QPointF centre, double radius, QColor color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(centre, radius, radius);
}

// A four-pointed spark with concave sides, the assistant's sign.
QPainterPath spark(QPointF centre, double reach) {
  const double x = centre.x();
  const double y = centre.y();
  QPainterPath path;
  path.moveTo(x, y - reach);
  // With the centre as control point, the middle of a side lies a quarter of the reach from the
  // centre on each axis, 1.625 for a reach of 6.5.
  path.quadTo(centre, QPointF(x + reach, y));
  path.quadTo(centre, QPointF(x, y + reach));
  path.quadTo(centre, QPointF(x - reach, y));
  path.quadTo(centre, QPointF(x, y - reach));
  path.closeSubpath();
  return path;
}

void paintOlvekAi(QPainter& painter) {
  painter.setBrush(QColor(kOlvekViolet));
  painter.drawRoundedRect(QRectF(2, 2, 20, 20), 6, 6);
  // The quadratic sides meet at the centre, so the spark is drawn a little fuller than its path.
  painter.setBrush(Qt::white);
  painter.setPen(QPen(Qt::white, 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawPath(spark({11, 13}, 6.5));
  painter.drawPath(spark({17, 7}, 2.5));
}

void paintGoogle(QPainter& painter) {
  fillDisc(painter, {12, 12}, 11, Qt::white);
  painter.setPen(QPen(QColor(0xFFDADCE0), 0.8));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(QPointF(12, 12), 10.6, 10.6);
  // A "G" of four coloured arcs, open towards the upper right, and its blue crossbar. Qt counts arc
  // angles counter-clockwise from three o'clock in sixteenths of a degree.
  const QRectF ring(6, 6, 12, 12);
  // Each entry is a colour with its start angle and span in degrees. Every arc starts where the
  // one before ends: 40 + 100 = 140, then 220, 320 and 360, which leaves 0 to 40 open.
  const std::array<std::pair<QRgb, std::pair<int, int>>, 4> arcs{{
      {0xFFEA4335, {40, 100}},
      {0xFFFBBC05, {140, 80}},
      {0xFF34A853, {220, 100}},
      {0xFF4285F4, {320, 40}},
  }};
  for (const auto& [color, span] : arcs) {
    // Flat caps end exactly at the angle; round or square ones would run 1.3 units into the
    // neighbouring colour.
    painter.setPen(QPen(QColor(color), 2.6, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(ring, span.first * 16, span.second * 16);
  }
  painter.setPen(QPen(QColor(0xFF4285F4), 2.6, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(QPointF(12, 12), QPointF(18, 12));
}

void paintBing(QPainter& painter) {
  painter.setBrush(QColor(0xFF00897B));
  painter.drawRoundedRect(QRectF(2, 2, 20, 20), 6, 6);
  painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawLine(QPointF(8.5, 5.5), QPointF(8.5, 18));
  // The left edge, 12.3 - 3.8 = 8.5, falls on the upright line, so the two shapes join.
  painter.drawEllipse(QPointF(12.3, 14.3), 3.8, 3.7);
}

void paintDuckDuckGo(QPainter& painter) {
  fillDisc(painter, {12, 12}, 11, QColor(0xFFDE5833));
  fillDisc(painter, {11.5, 11}, 6, Qt::white);
  fillDisc(painter, {13.2, 9.6}, 1.3, QColor(0xFF2D4F8E));
  painter.setBrush(QColor(0xFFFDD20A));
  painter.drawEllipse(QRectF(11, 13.2, 6.5, 2.6));
}

void paintBrave(QPainter& painter) {
  QPainterPath shield;
  shield.moveTo(12, 2);
  shield.lineTo(19.5, 5);
  shield.lineTo(18.5, 15);
  shield.lineTo(12, 22);
  shield.lineTo(5.5, 15);
  shield.lineTo(4.5, 5);
  shield.closeSubpath();
  // fillPath takes its own brush and strokes nothing, so the painter's pen and brush play no part
  // here.
  painter.fillPath(shield, QColor(0xFFFB542B));
  QPainterPath nose;
  nose.moveTo(8.5, 10.5);
  nose.lineTo(15.5, 10.5);
  nose.lineTo(12, 16.5);
  nose.closeSubpath();
  painter.fillPath(nose, Qt::white);
}

}  // namespace

std::optional<EngineLogo> engineLogoForAsset(const QString& asset) {
  static const std::array<std::pair<QLatin1String, EngineLogo>, 5> kAssets{{
      {QLatin1String("assets/icons/olvek_ai.png"), EngineLogo::olvekAi},
      {QLatin1String("assets/icons/google.png"), EngineLogo::google},
      {QLatin1String("assets/icons/bing.png"), EngineLogo::bing},
      {QLatin1String("assets/icons/duckduckgo.png"), EngineLogo::duckDuckGo},
      {QLatin1String("assets/icons/brave.png"), EngineLogo::brave},
  }};
  for (const auto& [name, logo] : kAssets) {
    // The match is exact and case-sensitive; an unknown path falls through to nullopt.
    if (asset == name) return logo;
  }
  return std::nullopt;
}

void paintEngineLogo(QPainter& painter, EngineLogo logo, const QRectF& box) {
  // This has to be a named local: a temporary would restore the painter before the switch draws
  // anything.
  LogoScope scope(painter, box);
  switch (logo) {
    case EngineLogo::olvekAi:
      paintOlvekAi(painter);
      break;
    case EngineLogo::google:
      paintGoogle(painter);
      break;
    case EngineLogo::bing:
      paintBing(painter);
      break;
    case EngineLogo::duckDuckGo:
      paintDuckDuckGo(painter);
      break;
    case EngineLogo::brave:
      paintBrave(painter);
      break;
  }
}

}  // namespace varnel::design
