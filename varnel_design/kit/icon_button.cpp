/*
 * Paints a button in layers: a faint tint when selected or hovered, a focus ring, then the owner's
 * glyph callback on top. The setters store a value and ask for a repaint; the widget's size is
 * fixed at construction.
 */
#include "varnel_design/kit/icon_button.h"

#include "varnel_design/icons/browser_icon.h"

#include <QPainter>
#include <QPen>

namespace varnel::design {

IconButton::IconButton(Glyph glyph, const QString& tooltip, QSize size, QWidget* parent)
    : QAbstractButton(parent), glyph_(std::move(glyph)), size_(size) {
  setToolTip(tooltip);
  // The button has no text, so assistive tools need the tooltip as its name.
  setAccessibleName(tooltip);
  setFixedSize(size);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void IconButton::setGlyph(Glyph glyph) {
  glyph_ = std::move(glyph);
  update();
}

void IconButton::setGlyphSize(double size) {
  glyphSize_ = size;
  update();
}

void IconButton::setGlyphColor(QColor color) {
  glyphColor_ = color;
  update();
}

void IconButton::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void IconButton::setCornerRadius(double radius) {
  radius_ = radius;
  update();
}

void IconButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void IconButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor onSurface = ambientIconColor(this);
  // Selection wins over hover, and a disabled button gets no tint.
  const double tint = isEnabled() ? (selected_ ? 0.07 : (hovered_ ? 0.05 : 0.0)) : 0.0;
  if (tint > 0) {
    QColor background = onSurface;
    background.setAlphaF(tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }
  // Only a button given the keys by Tab or F6 has them: a ring shows which it is.
  if (hasFocus() && isEnabled()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
    painter.setBrush(Qt::NoBrush);
    // Inset by 1 px, the 1.5 px stroke starts 0.25 px inside the edge and is not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius_, radius_);
  }
  // Calling an empty std::function would throw.
  if (!glyph_) return;
  QColor color = glyphColor_.isValid() ? glyphColor_ : onSurface;
  // Multiplied, so a translucent colour fades further: 0.5 becomes 0.175.
  if (!isEnabled()) color.setAlphaF(color.alphaF() * 0.35);
  // An 18 px glyph in a 32 px button starts at (32 - 18) / 2 = 7.
  const QRectF box((width() - glyphSize_) / 2, (height() - glyphSize_) / 2, glyphSize_, glyphSize_);
  glyph_(painter, box, color);
}

}  // namespace varnel::design
