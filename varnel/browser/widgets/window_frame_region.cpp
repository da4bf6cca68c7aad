#include "varnel/browser/widgets/window_frame_region.h"

#include <QEvent>
#include <QTimer>

namespace varnel::browser {

WindowFrameRegion::WindowFrameRegion(QWidget* target, app::WindowFrameController* controller,
                                     app::WindowHeader header, QString id)
    : QObject(target), target_(target), controller_(controller), header_(header), id_(std::move(id)) {
  target->installEventFilter(this);
  scheduleRegistration();
}

WindowFrameRegion::~WindowFrameRegion() {
  if (controller_) {
    controller_->removeRegion(this);
  }
}

void WindowFrameRegion::setInputs(app::WindowFrameController* controller, app::WindowHeader header,
                                  QString id) {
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

bool WindowFrameRegion::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_) {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::ParentChange:
        scheduleRegistration();
        break;
      case QEvent::Hide:
        if (controller_) {
          controller_->removeRegion(this);
        }
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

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
  if (!controller_ || !target_ || !target_->isVisible() || target_->size().isEmpty()) {
    return;
  }
  controller_->registerRegion(
      this, header_, id_,
      [self = QPointer<WindowFrameRegion>(this)] {
        return self ? self->rect() : app::FrameRect{0, 0, 0, 0};
      },
      target_->devicePixelRatioF());
}

}  // namespace varnel::browser
