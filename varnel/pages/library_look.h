#pragma once

#include <QColor>

class QWidget;

namespace varnel::pages {

// Whether the widget is drawn on the dark theme, read from its palette.
bool isDarkTheme(const QWidget* widget);
// The theme's colour for deleting and clearing.
QColor destructiveColor(const QWidget* widget);

}  // namespace varnel::pages
