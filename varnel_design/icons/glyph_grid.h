#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::design {

// Stroke width of every browser glyph, in grid units of the 24 x 24 grid.
inline constexpr double kGlyphStroke = 1.65;

// Scales a painter to the 24-unit glyph grid inside `box`, with the glyphs' round stroke in `color` and
// no fill, for as long as it lives; the painter is put back as it was afterwards.
class GlyphGrid {
 public:
  GlyphGrid(QPainter& painter, const QRectF& box, const QColor& color, double stroke = kGlyphStroke);
  ~GlyphGrid();
  GlyphGrid(const GlyphGrid&) = delete;
  GlyphGrid& operator=(const GlyphGrid&) = delete;

 private:
  QPainter& painter_;
};

// One stroke between two grid points.
void gridLine(QPainter& painter, double x1, double y1, double x2, double y2);

}  // namespace varnel::design
