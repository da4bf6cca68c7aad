#pragma once

#include "varnel_design/varnel_theme.h"

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;

namespace varnel::design {

QColor toQColor(Argb color);
// The palette Qt's widgets draw with for this theme.
QPalette paletteFor(const VarnelTheme& theme);
// A font of the style: its family (any sans-serif stands in when the product font is absent), pixel
// size and weight.
QFont fontFor(const TextStyle& style);

// Gives the widget and everything inside it the theme's palette and body font.
void applyTheme(QWidget* root, const VarnelTheme& theme);
// Gives the theme's palette to the whole application: menus, message boxes, tooltips and overlays that
// live outside the themed tree follow the light or dark look too.
void applyApplicationPalette(const VarnelTheme& theme);
// Gives an overlay that hangs off the window the look `from` has, inherited roles included.
void adoptLook(QWidget* overlay, const QWidget* from);

}  // namespace varnel::design
