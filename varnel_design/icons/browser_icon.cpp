/*
 * Paints one glyph in a fixed square widget and looks its colour up at each paint, the icon's own
 * first, so a changed ancestor property shows at the next repaint.
 */
#include "varnel_design/icons/browser_icon.h"

#include "varnel_design/icons/browser_glyphs.h"

#include <QPainter>
#include <QVariant>

namespace varnel::design {

QColor ambientIconColor(const QWidget* widget) {
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    const QVariant value = at->property(kIconColorProperty);
    if (value.canConvert<QColor>() && value.value<QColor>().isValid()) return value.value<QColor>();
  }
  // The fallback reads the palette of `widget` itself, so the pointer must not be null.
  return widget->palette().color(QPalette::WindowText);
}

BrowserIcon::BrowserIcon(BrowserSymbol symbol, int size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), color_(std::move(color)) {
  setFixedSize(size, size);
  // Mouse events go on to the widget beneath, so an icon inside a button does not take its clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrowserIcon::setSymbol(BrowserSymbol symbol) {
  if (symbol == symbol_) return;
  symbol_ = symbol;
  update();
}

void BrowserIcon::setColor(std::optional<QColor> color) {
  if (color == color_) return;
  color_ = std::move(color);
  update();
}

QColor BrowserIcon::resolvedColor() const { return color_ ? *color_ : ambientIconColor(this); }

void BrowserIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintBrowserSymbol(painter, symbol_, QRectF(rect()), resolvedColor());
}

}  // namespace varnel::design
