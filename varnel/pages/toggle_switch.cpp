/*
 * Paints a checkable button as a switch whose track colour and knob side follow isChecked(), and
 * fixes its size to the hint.
 */
#include "varnel/pages/toggle_switch.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QPainter>

namespace varnel::pages {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
  QColor on = browser::page_kit::primary(this);
  QColor off = browser::page_kit::outline(this);
  if (!isEnabled()) {
    on.setAlphaF(0.4);
    off.setAlphaF(0.4);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? on : off);
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // At the hinted 44 by 26 the track is 42 by 20 and the knob 14 wide, starting at x = 4 when off
  // and 26 when on.
  const double knob = track.height() - 6;
  const double x = isChecked() ? track.right() - knob - 3 : track.left() + 3;
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

}  // namespace varnel::pages
