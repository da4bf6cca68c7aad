/*
 * Turns mouse input on the caption into controller commands, each spawned as a task. A left press
 * is only remembered; the window move starts once the pointer has gone far enough, so a plain
 * click doesn't move the window.
 */
#include "varnel/browser/widgets/window_drag_region.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/window_frame_region.h"

#include <QApplication>
#include <QMouseEvent>

namespace varnel::browser {

WindowDragRegion::WindowDragRegion(app::WindowFrameController* controller, app::WindowHeader header,
                                   QWidget* parent)
    : QWidget(parent),
      controller_(controller),
      region_(new WindowFrameRegion(this, controller, header, QStringLiteral("drag"))) {
  setObjectName(QStringLiteral("caption-drag"));
}

void WindowDragRegion::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    foundation::spawn(controller_->showSystemMenu(), QStringLiteral("caption system menu"));
  } else if (event->button() == Qt::LeftButton) {
    pressedAt_ = event->position().toPoint();
  }
  event->accept();
}

void WindowDragRegion::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) {
    return;
  }
  // The distance is the sum of both axes: with a threshold of 10, a move of 6 across and 3 down
  // gives 9 and is still a click.
  if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
    return;
  }
  // One move per press: the host takes the pointer from here.
  pressedAt_.reset();
  foundation::spawn(controller_->startDragging(), QStringLiteral("caption drag"));
}

void WindowDragRegion::mouseReleaseEvent(QMouseEvent*) { pressedAt_.reset(); }

// Qt sends the second press as this event instead of a normal press. Clearing the stored point
// keeps a small movement during the double click from starting a drag as well.
void WindowDragRegion::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressedAt_.reset();
    foundation::spawn(controller_->toggleMaximize(), QStringLiteral("caption double click"));
  }
}

}  // namespace varnel::browser
