#include "varnel/browser/widgets/input_watch.h"

#include "foundation/clock.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel/browser/widgets/surface_guard_rules.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QKeyEvent>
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

std::optional<foundation::Time> InputWatch::lastKeyPress() const {
  return latest_ ? std::optional(latest_->at) : std::nullopt;
}

void InputWatch::add(SurfaceGuard* guard) {
  guards_.removeIf([](const QPointer<SurfaceGuard>& held) { return !held; });
  guards_.append(guard);
}

bool InputWatch::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      noteClick(event);
      break;
    // A press that a shortcut takes never arrives as a key press: the check for a shortcut comes first.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
      noteKey(static_cast<const QKeyEvent*>(event));
      break;
    case QEvent::KeyRelease:
      noteRelease(static_cast<const QKeyEvent*>(event));
      break;
    default:
      break;
  }
  return guarded(watched, event) || QObject::eventFilter(watched, event);
}

// Each of a press's events reaches the window, the focused widget and then each parent that does not take
// it, all with the press's time stamp: a new press is one of another key, of another time, or of the same key
// once it was released. A release the program never saw, the window left meanwhile, holds nothing back.
void InputWatch::noteKey(const QKeyEvent* event) {
  const HeldKey key{event->key(), event->modifiers(), event->isAutoRepeat(), event->timestamp()};
  if (held_ && held_->key == key.key && held_->modifiers == key.modifiers &&
      held_->autoRepeat == key.autoRepeat && held_->stamp == key.stamp)
    return;
  held_ = key;
  before_ = latest_;
  latest_ = KeyPress{(latest_ ? latest_->number : 0) + 1, foundation::currentClock().now()};
}

void InputWatch::noteRelease(const QKeyEvent* event) {
  if (held_ && held_->key == event->key()) held_.reset();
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
