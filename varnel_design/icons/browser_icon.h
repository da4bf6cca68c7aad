#pragma once

#include "varnel_design/icons/browser_symbol.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace varnel::design {

// The name of the widget property through which a container sets the colour of the icons inside it.
inline constexpr char kIconColorProperty[] = "varnelIconColor";

// The colour an icon inside `widget` draws with when it has none of its own: the nearest ancestor's
// icon colour, else the palette's text colour (the theme's on-surface colour).
QColor ambientIconColor(const QWidget* widget);

// One browser glyph in a size x size box.
class BrowserIcon : public QWidget {
  Q_OBJECT

 public:
  BrowserIcon(BrowserSymbol symbol, int size, std::optional<QColor> color = std::nullopt,
              QWidget* parent = nullptr);

  BrowserSymbol symbol() const { return symbol_; }
  void setSymbol(BrowserSymbol symbol);
  void setColor(std::optional<QColor> color);
  QColor resolvedColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrowserSymbol symbol_;
  std::optional<QColor> color_;
};

}  // namespace varnel::design
