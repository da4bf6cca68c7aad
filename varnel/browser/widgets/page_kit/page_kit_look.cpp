/*
 * Gives page elements one look by reading colours from the widget's own palette at each call, so
 * an element that asks again on every repaint follows a palette change. The text colour helpers
 * store the colour in the widget instead, where it stays until it is set again.
 */
#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include "varnel_design/kit/text_scale.h"

#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace varnel::browser::page_kit {

QColor primary(const QWidget* widget) { return widget->palette().color(QPalette::Highlight); }
QColor muted(const QWidget* widget) { return widget->palette().color(QPalette::PlaceholderText); }
QColor surface(const QWidget* widget) { return widget->palette().color(QPalette::Button); }
QColor outline(const QWidget* widget) { return widget->palette().color(QPalette::Mid); }
QColor error(const QWidget* widget) {
  // Lightness runs from 0 to 255, so a window colour in the lower half counts as dark and gets the
  // lighter red.
  const bool dark = widget->palette().color(QPalette::Window).lightness() < 128;
  return QColor::fromRgba(dark ? 0xFFCF6679 : 0xFFB00020);
}

void paintOutlinedSurface(QPainter& painter, const QWidget* widget, double radius, double opacity) {
  painter.setRenderHint(QPainter::Antialiasing);
  QColor border = outline(widget);
  // Scales the alpha the colour already has: 0.5 at an opacity of 0.4 gives 0.2. The fill is not
  // faded.
  border.setAlphaF(border.alphaF() * opacity);
  painter.setPen(QPen(border, 1));
  painter.setBrush(surface(widget));
  painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QLabel* plainLabel(const QString& text, double pixelSize, int weight, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Markup in the text is shown as typed instead of being interpreted.
  label->setTextFormat(Qt::PlainText);
  label->setFont(design::TextScale::font(parent, pixelSize, weight));
  return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
  // Text is drawn in the role that goes with the background under it: on a panel's button-coloured
  // surface that is ButtonText, which would leave the colour unseen.
  widget->setForegroundRole(QPalette::WindowText);
}

void setMuted(QWidget* widget) { setTextColor(widget, widget->palette().color(QPalette::PlaceholderText)); }

}  // namespace varnel::browser::page_kit
