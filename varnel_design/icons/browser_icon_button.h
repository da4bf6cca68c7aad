#pragma once

#include "varnel_design/icons/browser_symbol.h"
#include "varnel_design/kit/icon_button.h"

#include <functional>

namespace varnel::design {

// The assistant panel's square glyph button: a 17 px glyph at 65 % of the on-surface colour, or 25 %
// and inert without an action; a faint background while selected and enabled.
class BrowserIconButton : public IconButton {
  Q_OBJECT

 public:
  BrowserIconButton(BrowserSymbol symbol, const QString& tooltip, std::function<void()> onPressed,
                    bool selected = false, int size = 40, QWidget* parent = nullptr);

  void setOnPressed(std::function<void()> onPressed);
  void setSymbol(BrowserSymbol symbol);
  BrowserSymbol symbol() const { return symbol_; }
  double glyphOpacity() const { return onPressed_ ? 0.65 : 0.25; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BrowserSymbol symbol_;
  std::function<void()> onPressed_;
};

}  // namespace varnel::design
