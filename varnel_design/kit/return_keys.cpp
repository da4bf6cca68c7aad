/*
 * Keyboard focus returns in two steps: the window becomes active, by Qt's own bookkeeping or by
 * asking the desktop, then the visible widget takes focus.
 */
#include "varnel_design/kit/return_keys.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace varnel::design {

void returnKeys(QWidget* window, QWidget* focused) {
  if (QGuiApplication::focusWindow() != nullptr && QGuiApplication::focusWindow() == window->windowHandle()) {
    QApplication::setActiveWindow(window);
  } else {
    window->activateWindow();
  }
  if (focused && focused->isVisible()) focused->setFocus(Qt::OtherFocusReason);
}

}  // namespace varnel::design
