#pragma once

#include "varnel/app/window_frame_controller.h"
#include "varnel/app/window_header.h"

#include <QPoint>
#include <QWidget>

namespace varnel::browser {

class WindowFrameRegion;

// The caption's drag area: pressing and moving starts a window move, a double click maximizes or
// restores, a right click opens the system menu. The host treats the same box as its caption too.
class WindowDragRegion : public QWidget {
  Q_OBJECT

 public:
  WindowDragRegion(app::WindowFrameController* controller, app::WindowHeader header,
                   QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  app::WindowFrameController* controller_;
  WindowFrameRegion* region_;
  std::optional<QPoint> pressedAt_;
};

}  // namespace varnel::browser
