#pragma once

#include <QWidget>

namespace varnel::browser {

// The property through which the home page tells the widgets inside it whether it is dark. Style
// sheets rewrite a widget's own palette, so the palette of a styled widget cannot say it.
inline constexpr char kHomeDarkProperty[] = "varnelHomeDark";

// Whether the widget sits on the dark home page: the nearest ancestor's property, else the window's
// palette.
inline bool homeIsDark(const QWidget* widget) {
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    const QVariant dark = at->property(kHomeDarkProperty);
    if (dark.isValid()) {
      return dark.toBool();
    }
  }
  return widget->window()->palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace varnel::browser
