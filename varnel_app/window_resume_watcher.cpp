/*
 * Turns hide, minimise and show events of one window into a single signal per return. away_ is set
 * when the window leaves and cleared before resumed() is emitted, so a state change and a show
 * event for the same return signal once.
 */
#include "varnel_app/window_resume_watcher.h"

#include <QEvent>

namespace varnel::app {

void WindowResumeWatcher::watch(QWidget* window) {
  if (window == window_) {
    return;
  }
  if (window_) {
    window_->removeEventFilter(this);
  }
  window_ = window;
  away_ = false;
  if (window_) {
    window_->installEventFilter(this);
  }
}

bool WindowResumeWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) {
    return false;
  }
  const bool minimized = window_->isMinimized();
  switch (event->type()) {
    case QEvent::Hide:
      away_ = true;
      break;
    case QEvent::WindowStateChange:
      if (minimized) {
        away_ = true;
      } else if (away_ && window_->isVisible()) {
        away_ = false;
        emit resumed();
      }
      break;
    // A first show finds away_ false and emits nothing.
    case QEvent::Show:
      if (away_ && !minimized) {
        away_ = false;
        emit resumed();
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace varnel::app
