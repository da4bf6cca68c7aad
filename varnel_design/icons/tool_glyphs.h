#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::design {

// The glyphs of the passwords and extensions pages, on the browser's 24-unit grid and stroke.
enum class ToolGlyph {
  key,
  keyOff,
  eye,
  eyeOff,
  copy,
  bin,
  person,
  puzzle,
  wallet,
  checkCircle,
};

void paintToolGlyph(QPainter& painter, ToolGlyph glyph, const QRectF& box, const QColor& color);

}  // namespace varnel::design
