/*
 * Ties the button's state to its action: setOnPressed enables the button only when there is a
 * callback, a click runs it, and the glyph is painted fainter without one.
 */
#include "varnel_design/icons/browser_icon_button.h"

#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/browser_icon.h"

#include <QPainter>

namespace varnel::design {

BrowserIconButton::BrowserIconButton(BrowserSymbol symbol, const QString& tooltip,
                                     std::function<void()> onPressed, bool selected, int size,
                                     QWidget* parent)
    : IconButton({}, tooltip, QSize(size, size), parent), symbol_(symbol) {
  setSelected(selected);
  setOnPressed(std::move(onPressed));
  connect(this, &QAbstractButton::clicked, this, [this] {
    // The lambda reads the member at the time of the click, so a replaced action needs no new
    // connection. The check matters because calling an empty std::function throws.
    if (onPressed_) onPressed_();
  });
}

void BrowserIconButton::setOnPressed(std::function<void()> onPressed) {
  onPressed_ = std::move(onPressed);
  setEnabled(static_cast<bool>(onPressed_));
  update();
}

void BrowserIconButton::setSymbol(BrowserSymbol symbol) {
  symbol_ = symbol;
  update();
}

void BrowserIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor onSurface = ambientIconColor(this);
  if (selected() && isEnabled()) {
    QColor background = onSurface;
    background.setAlphaF(0.07);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  QColor color = onSurface;
  color.setAlphaF(glyphOpacity());
  const double glyph = 17;
  // Centres the glyph whatever the button's size: at 40 px the margin is (40 - 17) / 2 = 11.5.
  paintBrowserSymbol(painter, symbol_, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph),
                     color);
}

}  // namespace varnel::design
