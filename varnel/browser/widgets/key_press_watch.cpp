#include "varnel/browser/widgets/key_press_watch.h"

#include "foundation/clock.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace varnel::browser {

KeyPressWatch::KeyPressWatch(QObject* application) : QObject(application) {
  application->installEventFilter(this);
}

KeyPressWatch& KeyPressWatch::instance() {
  static QPointer<KeyPressWatch> watch;
  if (!watch) watch = new KeyPressWatch(QCoreApplication::instance());
  return *watch;
}

bool KeyPressWatch::eventFilter(QObject* watched, QEvent* event) {
  // A press that a shortcut takes never arrives as a key press: the check for a shortcut comes first.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    lastPress_ = foundation::currentClock().now();
  }
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    emit pressed(key->key(), key->modifiers());
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace varnel::browser
