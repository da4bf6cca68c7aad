/*
 * Sizes and paints a pill-shaped button by hand from the palette, with a wash under the label
 * while hovered or pressed and a stronger outline while focused.
 */
#include "varnel/browser/widgets/assistant/action_chip.h"

#include <QPainter>

namespace varnel::browser {

ActionChip::ActionChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("assistant-action-chip"));
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ActionChip::sizeHint() const {
  const QFontMetrics metrics(font());
  // Padding on both sides plus a pixel each for the outline: a label 100 px wide gives 100 + 28 +
  // 2 = 130. A large font can raise the height above kHeight.
  return {metrics.horizontalAdvance(text()) + 2 * kPadding + 2, std::max(kHeight, metrics.height() + 2)};
}

void ActionChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = box.height() / 2;
  QColor ink = palette().color(QPalette::ButtonText);
  if (!isEnabled()) ink.setAlphaF(0.38);
  if (isEnabled() && (underMouse() || isDown())) {
    QColor wash = ink;
    wash.setAlphaF(isDown() ? 0.12 : 0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawRoundedRect(box, radius, radius);
  }
  const QColor edge = hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
  painter.setPen(QPen(edge, hasFocus() ? 1.5 : 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box, radius, radius);
  painter.setPen(ink);
  const QRect label = rect().adjusted(kPadding, 0, -kPadding, 0);
  painter.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, label.width()));
}

}  // namespace varnel::browser
