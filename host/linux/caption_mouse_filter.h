#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QMouseEvent;

namespace host::linux {

class MainWindow;

// The custom frame's share of the main window's mouse input. It watches the native window, ahead of
// every widget of the app, and takes the events whose point is not client area: hover and clicks on the
// caption buttons, dragging and double-clicking the caption, the system menu on a right click on the
// caption, and resizing from the borders. Client-area events go on to the app untouched. Without a
// window manager that moves and resizes on request, the window is moved and resized here.
class CaptionMouseFilter : public QObject {
 public:
  explicit CaptionMouseFilter(MainWindow& window);

  // Moves the window with the pointer until the left button is released, for a window manager that
  // cannot move it on request.
  void beginManualMove(QPoint globalPosition);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool mouseMove(QMouseEvent* event, int code);
  bool leftPress(QMouseEvent* event, int code, bool doubleClick);
  void startMove(QPoint globalPosition);
  void startResize(QPoint globalPosition, int code);
  void followManualGesture(QPoint globalPosition);
  void showBorderCursor(int code);
  void endGesture();

  enum class Gesture { none, pendingMove, manualMove, manualResize, untilRelease };

  MainWindow& window_;
  Gesture gesture_ = Gesture::none;
  int resizeCode_ = 0;
  QPoint gestureStart_;
  QRect startGeometry_;
  bool overrideCursor_ = false;
};

}  // namespace host::linux
