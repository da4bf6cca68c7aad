/*
 * Keeps a child widget the size of its window by filtering the window's resize events.
 */
#include "varnel_design/kit/overlay_host.h"

#include <QEvent>

namespace varnel::design {

OverlayHost::OverlayHost(QWidget* window) : QWidget(window) {
  setGeometry(window->rect());
  window->installEventFilter(this);
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    // The new geometry comes first, because subclasses lay out from their own size in
    // windowResized.
    setGeometry(parentWidget()->rect());
    windowResized();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace varnel::design
