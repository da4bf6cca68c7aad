/*
 * Calls a widget dark when its palette's window colour has a lightness below 128 of 255, and picks
 * the red accordingly.
 */
#include "varnel/pages/library_look.h"

#include <QPalette>
#include <QWidget>

namespace varnel::pages {

bool isDarkTheme(const QWidget* widget) {
  return widget->palette().color(QPalette::Window).lightness() < 128;
}

QColor destructiveColor(const QWidget* widget) {
  return isDarkTheme(widget) ? QColor(0xCF, 0x66, 0x79) : QColor(0xB0, 0x00, 0x20);
}

}  // namespace varnel::pages
