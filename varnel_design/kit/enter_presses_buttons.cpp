/*
 * Turns a plain Enter or Return on a focused button into a click, through an event filter on the
 * application object, which must exist before this is constructed.
 */
#include "varnel_design/kit/enter_presses_buttons.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>

namespace varnel::design {

EnterPressesButtons::EnterPressesButtons(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
}

EnterPressesButtons::~EnterPressesButtons() {
  // The application may already be gone when this is destroyed.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
  // The keypad's Enter carries its own modifier, so that one is allowed. Repeats are refused, or a
  // held key would click again and again.
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) return false;
  // A key event that nobody takes climbs to the parents: only the focused button itself answers it.
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible()) return false;
  for (const QWidget* above = button->parentWidget(); above; above = above->parentWidget()) {
    if (above->property(kOwnEnter).toBool()) return false;
  }
  button->click();
  // The press is used up here, so the button does not get it as well.
  return true;
}

}  // namespace varnel::design
