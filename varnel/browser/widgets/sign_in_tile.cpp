/*
 * Draws a fixed square badge from one accent colour, a rounded tile at 12 percent opacity under
 * the full-strength assistant symbol, with its proportions taken from the width.
 */
#include "varnel/browser/widgets/sign_in_tile.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_glyphs.h"

#include <QPainter>

namespace varnel::browser {

SignInTile::SignInTile(int size, QWidget* parent) : QWidget(parent) { setFixedSize(size, size); }

void SignInTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = page_kit::primary(this);
  QColor tint = accent;
  tint.setAlphaF(0.12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint);
  painter.drawRoundedRect(QRectF(rect()), width() * 0.3, width() * 0.3);
  // For a tile of 40 the corners have radius 12 and the symbol is 22 wide, with 9 left around it.
  const double glyph = width() * 0.55;
  design::paintBrowserSymbol(painter, design::BrowserSymbol::assistant,
                             QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), accent);
}

}  // namespace varnel::browser
