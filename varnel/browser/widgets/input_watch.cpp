#include "varnel/browser/widgets/input_watch.h"

#include "foundation/clock.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel/browser/widgets/surface_guard_rules.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QStyleHints>

#include <chrono>

namespace varnel::browser {

InputWatch::InputWatch(QObject* application)
    : QObject(application), runStart_(foundation::currentClock().now()) {
  application->installEventFilter(this);
}

InputWatch& InputWatch::instance() {
  static QPointer<InputWatch> watch;
  if (!watch) watch = new InputWatch(QCoreApplication::instance());
  return *watch;
}

void InputWatch::add(SurfaceGuard* guard) {
  guards_.removeIf([](const QPointer<SurfaceGuard>& held) { return !held; });
  guards_.append(guard);
}

bool InputWatch::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) noteClick(event);
  // The guards judge a key by the typing before it.
  const bool taken = guarded(watched, event);
  // A press that a shortcut takes never arrives as a key press: the check for a shortcut comes first.
  if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
    lastKeyPress_ = foundation::currentClock().now();
  }
  return taken || QObject::eventFilter(watched, event);
}

// A press reaches the widget under the pointer and then each parent that does not take it, and a double
// click comes as a press and then a double click: all of them one press.
void InputWatch::noteClick(const QEvent* event) {
  const quint64 stamp = static_cast<const QInputEvent*>(event)->timestamp();
  if (lastClickStamp_ == stamp) return;
  lastClickStamp_ = stamp;
  const foundation::Time now = foundation::currentClock().now();
  runStart_ = SurfaceGuardRules::runStart(
      lastClick_, runStart_, now,
      std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval()));
  lastClick_ = now;
}

bool InputWatch::guarded(QObject* watched, QEvent* event) {
  // A guard may go, or another come, while one of them handles the event.
  const QList<QPointer<SurfaceGuard>> guards = guards_;
  for (auto it = guards.crbegin(); it != guards.crend(); ++it) {
    if (*it && (*it)->filter(watched, event)) return true;
  }
  return false;
}

}  // namespace varnel::browser
