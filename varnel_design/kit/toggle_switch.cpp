/*
 * Paints a checkable button as a switch from its checked, enabled and focus states;
 * QAbstractButton handles the clicks and the toggling.
 */
#include "varnel_design/kit/toggle_switch.h"

#include <QPainter>

namespace varnel::design {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Layouts keep the switch at its size hint instead of stretching it.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& colours = palette();
  // At the hinted 44 by 26 the track is 42 by 24 with a radius of 12, which makes its ends half
  // circles.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = track.height() / 2;
  QColor fill = isChecked() ? colours.color(QPalette::Highlight) : colours.color(QPalette::Mid);
  if (!isEnabled()) fill.setAlphaF(0.4);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(track, radius, radius);
  if (hasFocus()) {
    QColor ring = colours.color(QPalette::Highlight);
    ring.setAlphaF(0.5);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    painter.setPen(Qt::NoPen);
  }
  // At that size the thumb is 18 wide, with its left edge at 4 when off and 22 when on.
  const double thumb = track.height() - 6;
  const double x = isChecked() ? track.right() - 3 - thumb : track.left() + 3;
  painter.setBrush(isChecked() ? colours.color(QPalette::HighlightedText) : QColor(0xFF, 0xFF, 0xFF));
  painter.drawEllipse(QRectF(x, track.top() + 3, thumb, thumb));
}

}  // namespace varnel::design
