/*
 * Paints a fixed-size rounded tile and a centred glyph from one accent colour; setLook asks for a
 * repaint only when the glyph or the colour changed.
 */
#include "varnel/browser/widgets/download_tile.h"

#include <QPainter>

namespace varnel::browser {

DownloadTile::DownloadTile(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("download-tile"));
  setFixedSize(42, 46);
}

void DownloadTile::setLook(DownloadGlyph glyph, const QColor& accent) {
  if (glyph == glyph_ && accent == accent_) return;
  glyph_ = glyph;
  accent_ = accent;
  update();
}

void DownloadTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor faint = accent_;
  faint.setAlphaF(0.12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(faint);
  painter.drawRoundedRect(QRectF(rect()), 10, 10);
  // The 22-pixel box is centred: in 42 by 46 it starts at 10, 12.
  paintDownloadGlyph(painter, glyph_, QRectF((width() - 22) / 2.0, (height() - 22) / 2.0, 22, 22), accent_);
}

}  // namespace varnel::browser
