/*
 * Lets glyph code draw with fixed 24-unit coordinates at any box size, by setting the painter up
 * on construction and undoing that on destruction.
 */
#include "varnel_design/icons/glyph_grid.h"

#include <QPainter>
#include <QPen>

namespace varnel::design {

GlyphGrid::GlyphGrid(QPainter& painter, const QRectF& box, const QColor& color, double stroke)
    : painter_(painter) {
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing);
  painter_.translate(box.topLeft());
  // The pen scales with the grid: 1.65 units in an 18 px box give about 1.24 px.
  painter_.scale(box.width() / 24.0, box.height() / 24.0);
  painter_.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter_.setBrush(Qt::NoBrush);
}

GlyphGrid::~GlyphGrid() { painter_.restore(); }

void gridLine(QPainter& painter, double x1, double y1, double x2, double y2) {
  painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

}  // namespace varnel::design
