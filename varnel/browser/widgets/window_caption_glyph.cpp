/*
 * Holds the shapes and colours of the caption as plain functions without state, so painting
 * depends only on the kind, the hover and maximized flags and the palette. Coordinates are for a
 * 12 x 12 box, and the caller moves the painter to its origin first.
 */
#include "varnel/browser/widgets/window_caption_glyph.h"

#include <QPainter>
#include <QPalette>
#include <QPen>

namespace varnel::browser {

// Closed shapes repeat their first point, since the strokes are drawn as open lines. When
// maximized, the first stroke is only the part of the rear square that the front one leaves
// visible. An unknown kind gives no strokes, so nothing is painted.
std::vector<QPolygonF> captionGlyph(const QString& kind, bool maximized) {
  if (kind == QLatin1String("minimize")) {
    return {QPolygonF({{1, 6}, {11, 6}})};
  }
  if (kind == QLatin1String("close")) {
    return {QPolygonF({{1, 1}, {11, 11}}), QPolygonF({{11, 1}, {1, 11}})};
  }
  if (kind == QLatin1String("maximize")) {
    if (maximized) {
      return {QPolygonF({{3, 3}, {3, 1}, {11, 1}, {11, 9}, {9, 9}}),
              QPolygonF({{1, 3}, {9, 3}, {9, 11}, {1, 11}, {1, 3}})};
    }
    return {QPolygonF({{1, 1}, {11, 1}, {11, 11}, {1, 11}, {1, 1}})};
  }
  return {};
}

void paintCaptionGlyph(QPainter& painter, const QString& kind, bool maximized, const QColor& color) {
  painter.setPen(QPen(color, 1));
  painter.setBrush(Qt::NoBrush);
  for (const QPolygonF& stroke : captionGlyph(kind, maximized)) {
    painter.drawPolyline(stroke);
  }
}

CaptionButtonColors captionButtonColors(const QString& id, bool hovered, bool dark) {
  const QColor glyph = QColor::fromRgba(dark ? 0xFFE6E8E8 : 0xFF252729);
  if (!hovered) {
    return {std::nullopt, glyph};
  }
  if (id == QLatin1String("close")) {
    return {QColor::fromRgba(0xFFE81123), QColor(Qt::white)};
  }
  QColor tint = glyph;
  // Eight percent of the glyph colour lightens a dark caption and darkens a light one, so one rule
  // serves both looks.
  tint.setAlphaF(0.08f);
  return {tint, glyph};
}

QColor windowCaptionColor(bool dark) { return QColor::fromRgba(dark ? 0xFF181A1B : 0xFFF0F1EE); }

bool isDarkPalette(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

}  // namespace varnel::browser
