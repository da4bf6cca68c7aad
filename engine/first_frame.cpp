/*
 * Holds callbacks until the first frame is reported, then posts them to the event loop. The report
 * is markDrawn, called directly or queued by the event filter when the watched root paints. It
 * takes effect once: drawn_ does not go back to false, and repeated reports change nothing.
 */
#include "engine/first_frame.h"

#include "engine/startup_timeline.h"

#include <QDebug>
#include <QEvent>
#include <QMetaObject>

#include <exception>
#include <utility>

namespace engine {

void FirstFrame::onFirstFrame(std::function<void()> callback) {
  if (!callback) {
    return;
  }
  if (drawn_) {
    runLater(std::move(callback));
    return;
  }
  waiting_.push_back(std::move(callback));
}

void FirstFrame::watch(QWidget* root) {
  if (drawn_ || root == nullptr) {
    return;
  }
  // One root is watched at a time, so naming another takes the filter off the earlier one.
  if (root_) {
    root_->removeEventFilter(this);
  }
  root_ = root;
  root->installEventFilter(this);
}

void FirstFrame::markDrawn() {
  if (drawn_) {
    return;
  }
  drawn_ = true;
  StartupTimeline::mark(startup_phase::kFirstFrame);
  if (root_) {
    root_->removeEventFilter(this);
  }
  // Posting in list order makes the callbacks run in the order they were added.
  for (std::function<void()>& callback : std::exchange(waiting_, {})) {
    runLater(std::move(callback));
  }
}

bool FirstFrame::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the paint before the widget draws; the frame counts once that paint is done, so the
  // report is queued behind it.
  if (watched == root_ && event->type() == QEvent::Paint && !drawn_) {
    // Several paints can queue this before the first report runs; markDrawn ignores the repeats.
    QMetaObject::invokeMethod(
        this, [this] { markDrawn(); }, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void FirstFrame::runLater(std::function<void()> callback) {
  QMetaObject::invokeMethod(
      this,
      [callback = std::move(callback)] {
        try {
          callback();
        } catch (const std::exception& error) {
          qWarning() << "First-frame callback failed:" << error.what();
        }
      },
      Qt::QueuedConnection);
}

}  // namespace engine
