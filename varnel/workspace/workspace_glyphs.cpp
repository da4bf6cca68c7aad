/*
 * Paints the workspace's line glyphs and maps explorer icon types to them or to the developer
 * tools' glyphs. Callers pass a target box and a colour; paintWorkspaceGlyph() sets up a GlyphGrid
 * for these and then draws the shape in fixed grid coordinates. paintWorkspaceIcon() draws nothing
 * itself and only picks which glyph painter to call.
 */
#include "varnel/workspace/workspace_glyphs.h"

#include "varnel/devtools/devtools_glyphs.h"
#include "varnel_design/icons/glyph_grid.h"

#include <QPainter>
#include <QPainterPath>

namespace varnel::workspace {

namespace {

constexpr double kStroke = 1.8;

// Joins the points without closing the shape, so a closed outline has to repeat its first point at
// the end, as the folder does with (3, 18).
void polyline(QPainter& p, std::initializer_list<QPointF> points) {
  p.drawPolyline(QPolygonF(QList<QPointF>(points)));
}

void paint(QPainter& p, WorkspaceGlyph glyph) {
  switch (glyph) {
    case WorkspaceGlyph::folder:
      polyline(p, {{3, 18}, {3, 6}, {9, 6}, {11, 8}, {21, 8}, {21, 18}, {3, 18}});
      break;
    case WorkspaceGlyph::file:
      polyline(p, {{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}, {6, 3}});
      polyline(p, {{14, 3}, {14, 8}, {19, 8}});
      break;
    case WorkspaceGlyph::settings:
      p.drawEllipse(QPointF(12, 12), 3, 3);
      // Eight spokes at 45 degree steps make the full turn. Each runs from radius 6, where the
      // outer circle lies, to radius 8.5, and save() and restore() keep the rotations from adding
      // up.
      for (int spoke = 0; spoke < 8; ++spoke) {
        p.save();
        p.translate(12, 12);
        p.rotate(spoke * 45.0);
        p.drawLine(QPointF(0, -6), QPointF(0, -8.5));
        p.restore();
      }
      p.drawEllipse(QPointF(12, 12), 6, 6);
      break;
    case WorkspaceGlyph::link:
      // The corner radius of 3.5 is half the height of 7, which makes the ends fully round. The
      // two shapes span 2.5 to 12.5 and 11.5 to 21.5, so they overlap by one unit.
      p.drawRoundedRect(QRectF(2.5, 8.5, 10, 7), 3.5, 3.5);
      p.drawRoundedRect(QRectF(11.5, 8.5, 10, 7), 3.5, 3.5);
      break;
    case WorkspaceGlyph::power:
      // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
      // Starting at 120 and sweeping 300 degrees ends at 60, which leaves a gap at the top for the
      // vertical line.
      p.drawArc(QRectF(5, 5, 14, 14), 120 * 16, 300 * 16);
      p.drawLine(QPointF(12, 3), QPointF(12, 11));
      break;
    case WorkspaceGlyph::save:
      polyline(p, {{4, 4}, {17, 4}, {20, 7}, {20, 20}, {4, 20}, {4, 4}});
      p.drawRect(QRectF(8, 4, 7, 5));
      p.drawRect(QRectF(7, 13, 10, 7));
      break;
    case WorkspaceGlyph::robot:
      p.drawRoundedRect(QRectF(4, 8, 16, 12), 3, 3);
      p.drawLine(QPointF(12, 8), QPointF(12, 4.5));
      p.drawEllipse(QPointF(12, 3.5), 1, 1);
      p.drawEllipse(QPointF(9, 13), 1.2, 1.2);
      p.drawEllipse(QPointF(15, 13), 1.2, 1.2);
      p.drawLine(QPointF(9.5, 17), QPointF(14.5, 17));
      break;
    case WorkspaceGlyph::arrowRight: {
      // The arrows are solid, so the brush takes the colour the pen already has.
      p.setBrush(p.pen().color());
      p.drawPolygon(QPolygonF({QPointF(10, 7), QPointF(15, 12), QPointF(10, 17)}));
      break;
    }
    case WorkspaceGlyph::arrowDown: {
      p.setBrush(p.pen().color());
      p.drawPolygon(QPolygonF({QPointF(7, 10), QPointF(17, 10), QPointF(12, 15)}));
      break;
    }
  }
}

}  // namespace

void paintWorkspaceGlyph(QPainter& painter, WorkspaceGlyph glyph, const QRectF& box, const QColor& color) {
  // The grid is a named local so that it lives until paint() has returned; an unnamed temporary
  // would be destroyed before anything is drawn.
  const design::GlyphGrid grid(painter, box, color, kStroke);
  paint(painter, glyph);
}

void paintWorkspaceIcon(QPainter& painter, WorkspaceIcon icon, const QRectF& box, const QColor& color) {
  using devtools::DevToolsGlyph;
  // There is no default case: an icon value added without a case here draws nothing.
  switch (icon) {
    case WorkspaceIcon::folder:
      return paintWorkspaceGlyph(painter, WorkspaceGlyph::folder, box, color);
    case WorkspaceIcon::code:
      return devtools::paintDevToolsGlyph(painter, DevToolsGlyph::code, box, color);
    case WorkspaceIcon::script:
      return devtools::paintDevToolsGlyph(painter, DevToolsGlyph::script, box, color);
    case WorkspaceIcon::braces:
      return devtools::paintDevToolsGlyph(painter, DevToolsGlyph::braces, box, color);
    case WorkspaceIcon::document:
      return devtools::paintDevToolsGlyph(painter, DevToolsGlyph::document, box, color);
    case WorkspaceIcon::settings:
      return paintWorkspaceGlyph(painter, WorkspaceGlyph::settings, box, color);
    case WorkspaceIcon::file:
      return paintWorkspaceGlyph(painter, WorkspaceGlyph::file, box, color);
  }
}

}  // namespace varnel::workspace
