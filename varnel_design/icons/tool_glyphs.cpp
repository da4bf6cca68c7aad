/*
 * Draws the tool glyphs as outlines in 24-unit coordinates. paintToolGlyph sets up the grid, then
 * picks one helper; the helpers set no pen, brush or scale themselves and depend on the grid for
 * all three. The two "off" variants reuse the plain drawing and add a diagonal stroke.
 */
#include "varnel_design/icons/tool_glyphs.h"

#include "varnel_design/icons/glyph_grid.h"

#include <QPainter>
#include <QPainterPath>

namespace varnel::design {

namespace {

void paintKey(QPainter& painter) {
  // The ring ends at x = 7.5 + 4 = 11.5, just where the shaft starts.
  painter.drawEllipse(QPointF(7.5, 12), 4, 4);
  gridLine(painter, 11.5, 12, 21, 12);
  gridLine(painter, 18, 12, 18, 15.5);
  gridLine(painter, 21, 12, 21, 14.5);
}

void paintEye(QPainter& painter) {
  QPainterPath lid;
  lid.moveTo(2.5, 12);
  // The curve reaches only part of the way to its control points: its top is at y = (12 + 3 * 5.5
  // + 3 * 5.5 + 12) / 8, about 7.1, which clears the iris, whose top is at 9.
  lid.cubicTo(6, 5.5, 18, 5.5, 21.5, 12);
  lid.cubicTo(18, 18.5, 6, 18.5, 2.5, 12);
  painter.drawPath(lid);
  painter.drawEllipse(QPointF(12, 12), 3, 3);
}

void paintCopy(QPainter& painter) {
  painter.drawRoundedRect(QRectF(8.5, 8.5, 11.5, 12.5), 2, 2);
  QPainterPath back;
  // The back sheet stays an open path that stops short of the front one. Nothing is filled, so a
  // closed outline would show through the front sheet.
  back.moveTo(15.5, 5.5);
  back.lineTo(15.5, 5);
  back.quadTo(15.5, 3, 13.5, 3);
  back.lineTo(6, 3);
  back.quadTo(4, 3, 4, 5);
  back.lineTo(4, 14);
  back.quadTo(4, 16, 6, 16);
  painter.drawPath(back);
}

void paintBin(QPainter& painter) {
  gridLine(painter, 4, 6.5, 20, 6.5);
  painter.drawPolyline(QPolygonF({{9, 6.5}, {9, 4}, {15, 4}, {15, 6.5}}));
  QPainterPath body;
  body.moveTo(6, 6.5);
  body.lineTo(7, 19.5);
  body.quadTo(7.1, 21, 8.6, 21);
  body.lineTo(15.4, 21);
  body.quadTo(16.9, 21, 17, 19.5);
  body.lineTo(18, 6.5);
  painter.drawPath(body);
  gridLine(painter, 10, 10.5, 10, 17);
  gridLine(painter, 14, 10.5, 14, 17);
}

void paintPerson(QPainter& painter) {
  painter.drawEllipse(QPointF(12, 8), 3.6, 3.6);
  QPainterPath shoulders;
  shoulders.moveTo(4.5, 20.5);
  shoulders.cubicTo(4.5, 15.5, 8, 13.8, 12, 13.8);
  shoulders.cubicTo(16, 13.8, 19.5, 15.5, 19.5, 20.5);
  painter.drawPath(shoulders);
}

void paintPuzzle(QPainter& painter) {
  QPainterPath piece;
  piece.moveTo(4, 8);
  piece.lineTo(9, 8);
  // The control points lie wider apart (8 to 14) than the ends (9 to 13), which gives the knob a
  // neck narrower than its head.
  piece.cubicTo(8, 3.5, 14, 3.5, 13, 8);
  piece.lineTo(18, 8);
  piece.lineTo(18, 12);
  piece.cubicTo(22.5, 11, 22.5, 17, 18, 16);
  piece.lineTo(18, 20);
  piece.lineTo(4, 20);
  piece.lineTo(4, 15.5);
  // This side bends inward, to about x = 6.6, and makes the socket; the knobs on the top and right
  // bend outward.
  piece.cubicTo(7.5, 16.5, 7.5, 11.5, 4, 12.5);
  piece.closeSubpath();
  painter.drawPath(piece);
}

void paintWallet(QPainter& painter) {
  painter.drawRoundedRect(QRectF(3, 6.5, 18, 13.5), 2.5, 2.5);
  painter.drawPolyline(QPolygonF({{5, 6.5}, {15.5, 3.5}, {16.5, 6.5}}));
  // The clasp ends at 14.5 + 6.5 = 21, flush with the wallet's right edge at 3 + 18.
  painter.drawRoundedRect(QRectF(14.5, 11, 6.5, 4.5), 1.5, 1.5);
}

void paintCheckCircle(QPainter& painter) {
  painter.drawEllipse(QPointF(12, 12), 9, 9);
  painter.drawPolyline(QPolygonF({{8, 12.3}, {10.8, 15}, {16, 9.5}}));
}

}  // namespace

void paintToolGlyph(QPainter& painter, ToolGlyph glyph, const QRectF& box, const QColor& color) {
  // This must stay a named local: a temporary would put the painter back before the glyph is
  // drawn.
  GlyphGrid grid(painter, box, color);
  switch (glyph) {
    case ToolGlyph::key:
      paintKey(painter);
      break;
    case ToolGlyph::keyOff:
      paintKey(painter);
      gridLine(painter, 3, 3, 21, 21);
      break;
    case ToolGlyph::eye:
      paintEye(painter);
      break;
    case ToolGlyph::eyeOff:
      paintEye(painter);
      gridLine(painter, 3.5, 3.5, 20.5, 20.5);
      break;
    case ToolGlyph::copy:
      paintCopy(painter);
      break;
    case ToolGlyph::bin:
      paintBin(painter);
      break;
    case ToolGlyph::person:
      paintPerson(painter);
      break;
    case ToolGlyph::puzzle:
      paintPuzzle(painter);
      break;
    case ToolGlyph::wallet:
      paintWallet(painter);
      break;
    case ToolGlyph::checkCircle:
      paintCheckCircle(painter);
      break;
  }
}

}  // namespace varnel::design
