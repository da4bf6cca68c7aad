/*
 * Keeps the controller's record of one widget's box up to date by filtering events of the widget
 * and its ancestors. Changes lead to a delayed registration, while hiding the widget removes the
 * region at once. The object itself is the key for registering and removing, so a later
 * registration carries the new header and id under the same key.
 */
#include "varnel/browser/widgets/window_frame_region.h"

#include <QEvent>
#include <QTimer>

namespace varnel::browser {

WindowFrameRegion::WindowFrameRegion(QWidget* target, app::WindowFrameController* controller,
                                     app::WindowHeader header, QString id)
    : QObject(target), target_(target), controller_(controller), header_(header), id_(std::move(id)) {
  target->installEventFilter(this);
  watchAncestors();
  scheduleRegistration();
}

// The controller is a plain pointer, so it must still be alive here unless setInputs() has
// replaced it.
WindowFrameRegion::~WindowFrameRegion() {
  if (controller_) {
    controller_->removeRegion(this);
  }
}

void WindowFrameRegion::setInputs(app::WindowFrameController* controller, app::WindowHeader header,
                                  QString id) {
  // With the same controller the region stays registered until the scheduled call renews it. A
  // null controller just leaves it unregistered.
  if (controller != controller_ && controller_) {
    controller_->removeRegion(this);
  }
  controller_ = controller;
  header_ = header;
  id_ = std::move(id);
  scheduleRegistration();
}

app::FrameRect WindowFrameRegion::rect() const {
  if (!target_ || !target_->isVisible() || target_->size().isEmpty()) {
    return {0, 0, 0, 0};
  }
  const QPoint topLeft = target_->mapTo(target_->window(), QPoint(0, 0));
  return {double(topLeft.x()), double(topLeft.y()), double(target_->width()), double(target_->height())};
}

// Old filters go first because the parent chain may have changed. The walk stops below the window,
// since moving the window doesn't shift the box inside it.
void WindowFrameRegion::watchAncestors() {
  for (const QPointer<QWidget>& ancestor : std::as_const(ancestors_)) {
    if (ancestor) ancestor->removeEventFilter(this);
  }
  ancestors_.clear();
  for (QWidget* ancestor = target_ ? target_->parentWidget() : nullptr; ancestor && !ancestor->isWindow();
       ancestor = ancestor->parentWidget()) {
    ancestor->installEventFilter(this);
    ancestors_.append(ancestor);
  }
}

bool WindowFrameRegion::eventFilter(QObject* watched, QEvent* event) {
  const bool own = watched == target_;
  switch (event->type()) {
    case QEvent::ParentChange:
      watchAncestors();
      scheduleRegistration();
      break;
    case QEvent::Move:
      scheduleRegistration();
      break;
    case QEvent::Resize:
    case QEvent::Show:
      // An ancestor's resize matters only if it moves or resizes something on the chain, and that
      // brings its own event.
      if (own) scheduleRegistration();
      break;
    case QEvent::Hide:
      if (own && controller_) controller_->removeRegion(this);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// Several changes in one turn share one registration. The timer is bound to this object, so it
// can't fire after its deletion.
void WindowFrameRegion::scheduleRegistration() {
  if (registrationScheduled_) {
    return;
  }
  registrationScheduled_ = true;
  // Registered once the layout of this turn has settled, like the end of a frame.
  QTimer::singleShot(0, this, [this] {
    registrationScheduled_ = false;
    registerNow();
  });
}

void WindowFrameRegion::registerNow() {
  // Checked again here because the widget may have been hidden or lost its size since the timer
  // was set.
  if (!controller_ || !target_ || !target_->isVisible() || target_->size().isEmpty()) {
    return;
  }
  // The controller gets a function, not a fixed box, so it can ask for the current position later.
  // The guarded pointer makes it answer zeros once this object is gone.
  controller_->registerRegion(
      this, header_, id_,
      [self = QPointer<WindowFrameRegion>(this)] {
        return self ? self->rect() : app::FrameRect{0, 0, 0, 0};
      },
      target_->devicePixelRatioF());
}

}  // namespace varnel::browser
