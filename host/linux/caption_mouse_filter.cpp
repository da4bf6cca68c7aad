/*
 * Turns mouse events on the custom frame into caption button input, moves, resizes and the system
 * menu. A running gesture takes the mouse events before any hit test; otherwise the code of the
 * point under the pointer selects the handler, and returning true keeps the event from the app.
 * Moves and resizes are offered to the window system first. If it declines, they are followed here
 * from gestureStart_ and startGeometry_, which have to be set before the first step.
 */
#include "host/linux/caption_mouse_filter.h"

#include "host/hit_test_code.h"
#include "host/linux/main_window.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace host::linux {

namespace {

Qt::Edges edgesOf(int code) {
  switch (code) {
    case kHitLeft:
      return Qt::LeftEdge;
    case kHitRight:
      return Qt::RightEdge;
    case kHitTop:
      return Qt::TopEdge;
    case kHitBottom:
      return Qt::BottomEdge;
    case kHitTopLeft:
      return Qt::TopEdge | Qt::LeftEdge;
    case kHitTopRight:
      return Qt::TopEdge | Qt::RightEdge;
    case kHitBottomLeft:
      return Qt::BottomEdge | Qt::LeftEdge;
    case kHitBottomRight:
      return Qt::BottomEdge | Qt::RightEdge;
    default:
      return {};
  }
}

// No value means that the code is no resize border, which showBorderCursor takes as the sign to
// restore the normal cursor.
std::optional<Qt::CursorShape> borderCursor(int code) {
  switch (code) {
    case kHitLeft:
    case kHitRight:
      return Qt::SizeHorCursor;
    case kHitTop:
    case kHitBottom:
      return Qt::SizeVerCursor;
    case kHitTopLeft:
    case kHitBottomRight:
      return Qt::SizeFDiagCursor;
    case kHitTopRight:
    case kHitBottomLeft:
      return Qt::SizeBDiagCursor;
    default:
      return std::nullopt;
  }
}

// The rectangle a border drag gives, never smaller than the window's minimum size.
QRect resized(QRect start, Qt::Edges edges, QPoint delta, QSize minimum) {
  QRect rect = start;
  if (edges & Qt::LeftEdge) {
    // QRect::right() is left + width - 1, hence the corrections by 1. With left 100, right 499 and
    // a minimum width of 360, the left edge stops at 499 + 1 - 360 = 140, and 140 to 499 is
    // exactly 360 wide.
    rect.setLeft(std::min(start.left() + delta.x(), start.right() + 1 - minimum.width()));
  }
  if (edges & Qt::RightEdge) {
    rect.setRight(std::max(start.right() + delta.x(), start.left() + minimum.width() - 1));
  }
  if (edges & Qt::TopEdge) {
    rect.setTop(std::min(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
  }
  if (edges & Qt::BottomEdge) {
    rect.setBottom(std::max(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
  }
  return rect;
}

}  // namespace

CaptionMouseFilter::CaptionMouseFilter(MainWindow& window) : window_(window) {}

void CaptionMouseFilter::beginManualMove(QPoint globalPosition) {
  gesture_ = Gesture::manualMove;
  gestureStart_ = globalPosition;
  startGeometry_ = window_.geometry();
}

bool CaptionMouseFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool mouse = type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
                     type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonRelease;
  // The second press of a double click opened a move that has not started: the double click ends it and
  // is handled as such.
  if (gesture_ == Gesture::pendingMove && type == QEvent::MouseButtonDblClick) {
    endGesture();
  }
  // This comes before the frameActive test, so a gesture that has begun is still followed and
  // ended if the frame becomes inactive meanwhile. Presses of other buttons are swallowed too.
  if (gesture_ != Gesture::none && mouse) {
    auto* mouseEvent = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseMove) {
      followManualGesture(mouseEvent->globalPosition().toPoint());
    } else if (type == QEvent::MouseButtonRelease && mouseEvent->button() == Qt::LeftButton) {
      endGesture();
    }
    return true;
  }
  if (!window_.frameActive()) {
    return QObject::eventFilter(watched, event);
  }
  if (type == QEvent::Leave) {
    // kHitClient has no border cursor, so this call removes a resize cursor that would otherwise
    // stay on after the pointer has left.
    showBorderCursor(kHitClient);
    window_.captionInput().nonClientLeave();
    return false;
  }
  if (type == QEvent::FocusOut && window_.captionInput().pressedButton() != kHitNowhere) {
    window_.captionInput().pressLost();
    return false;
  }
  if (!mouse) {
    return QObject::eventFilter(watched, event);
  }
  auto* mouseEvent = static_cast<QMouseEvent*>(event);
  const QPoint global = mouseEvent->globalPosition().toPoint();
  const int code = window_.hitTest(global);
  switch (type) {
    case QEvent::MouseMove:
      return mouseMove(mouseEvent, code);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (mouseEvent->button() == Qt::LeftButton) {
        return leftPress(mouseEvent, code, type == QEvent::MouseButtonDblClick);
      }
      // The system menu opens on the release; the press must not reach the app either.
      return mouseEvent->button() == Qt::RightButton && code == kHitCaption;
    default:
      // Of the four mouse event types only the release is left for this branch.
      if (mouseEvent->button() == Qt::LeftButton) {
        return window_.captionInput().leftRelease(code);
      }
      if (mouseEvent->button() == Qt::RightButton && code == kHitCaption) {
        window_.showSystemMenuAt(global);
        return true;
      }
      return false;
  }
}

bool CaptionMouseFilter::mouseMove(QMouseEvent* event, int code) {
  // A caption button being held has the first claim on the move, before the cursor and hover
  // handling.
  if (window_.captionInput().pressedMove(code)) {
    return true;
  }
  // With a button down the move belongs to the app, even over the frame, so a drag begun in the
  // client area is not cut off at the border.
  if (event->buttons() != Qt::NoButton) {
    return false;
  }
  showBorderCursor(code);
  if (code != kHitClient && code != kHitNowhere) {
    window_.captionInput().nonClientMove(code);
    return true;
  }
  window_.captionInput().nonClientLeave();
  return false;
}

bool CaptionMouseFilter::leftPress(QMouseEvent* event, int code, bool doubleClick) {
  if (window_.captionInput().leftPress(code)) {
    return true;
  }
  const QPoint global = event->globalPosition().toPoint();
  if (code == kHitCaption) {
    if (doubleClick) {
      window_.toggleMaximized();
      // Its release belongs to it, not to the app under the pointer.
      gesture_ = Gesture::untilRelease;
    } else {
      // The move starts with the first drag, not the press, so that a double click stays a double click.
      gesture_ = Gesture::pendingMove;
      // Kept as the origin for the drag distance, and for the manual move if one follows.
      gestureStart_ = global;
    }
    return true;
  }
  if (isResizeBorder(code)) {
    startResize(global, code);
    return true;
  }
  return false;
}

void CaptionMouseFilter::startMove(QPoint globalPosition) {
  QWindow* handle = window_.windowHandle();
  // Once the window system runs the move, the release may not arrive here, so the gesture has to
  // end now or later mouse events would be swallowed.
  if (handle != nullptr && handle->startSystemMove()) {
    gesture_ = Gesture::none;
    return;
  }
  // The move counts from the press, not from the current point, so its first step makes up the
  // distance covered while waiting for the drag to begin.
  const QPoint pressedAt = gestureStart_;
  beginManualMove(pressedAt);
  followManualGesture(globalPosition);
}

void CaptionMouseFilter::startResize(QPoint globalPosition, int code) {
  QWindow* handle = window_.windowHandle();
  if (handle != nullptr && handle->startSystemResize(edgesOf(code))) {
    gesture_ = Gesture::none;
    return;
  }
  gesture_ = Gesture::manualResize;
  // The border is fixed at the press; the same edges follow the pointer wherever it goes until the
  // release.
  resizeCode_ = code;
  gestureStart_ = globalPosition;
  startGeometry_ = window_.geometry();
}

void CaptionMouseFilter::followManualGesture(QPoint globalPosition) {
  const QPoint delta = globalPosition - gestureStart_;
  switch (gesture_) {
    case Gesture::pendingMove:
      // manhattanLength adds both axes: with a drag distance of 10, a shift of 6 across and 4 down
      // starts the move.
      if (delta.manhattanLength() >= QApplication::startDragDistance()) {
        startMove(globalPosition);
      }
      break;
    case Gesture::manualMove:
      // pos() counts a window frame in and geometry() does not, so the step is taken as a
      // difference of geometries and added to pos(). With a start at 100, a delta of 30 and the
      // window now at 110, it moves on by 20.
      window_.move(window_.pos() + (startGeometry_.topLeft() + delta - window_.geometry().topLeft()));
      break;
    case Gesture::manualResize:
      // Computed from the start geometry each time, so rounding or clamping in one step does not
      // carry over into the next.
      window_.setGeometry(resized(startGeometry_, edgesOf(resizeCode_), delta, window_.minimumSize()));
      break;
    case Gesture::untilRelease:
    case Gesture::none:
      break;
  }
}

void CaptionMouseFilter::showBorderCursor(int code) {
  const std::optional<Qt::CursorShape> shape = borderCursor(code);
  // Override cursors form a stack. Going from one border to another replaces the entry on top, so
  // the single restore below is enough to bring the app's cursor back.
  if (shape && overrideCursor_) {
    QGuiApplication::changeOverrideCursor(QCursor(*shape));
  } else if (shape) {
    QGuiApplication::setOverrideCursor(QCursor(*shape));
    overrideCursor_ = true;
  } else if (overrideCursor_) {
    QGuiApplication::restoreOverrideCursor();
    overrideCursor_ = false;
  }
}

void CaptionMouseFilter::endGesture() { gesture_ = Gesture::none; }

}  // namespace host::linux
