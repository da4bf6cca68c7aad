#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::design {

// The glyphs of the account, onboarding, family and policy screens, on the same 24-unit grid and
// stroke as the browser's own.
enum class AccountGlyph {
  family,
  document,
  policy,
  openInNew,
  sparkle,
  lock,
  cloudOff,
  shortText,
  arrowForward,
};

void paintAccountGlyph(QPainter& painter, AccountGlyph glyph, const QRectF& box, const QColor& color);

}  // namespace varnel::design
