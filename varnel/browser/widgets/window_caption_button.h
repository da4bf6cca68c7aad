#pragma once

#include "varnel/app/window_frame_controller.h"
#include "varnel/app/window_header.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace varnel::browser {

class WindowFrameRegion;

// One 46 x 40 caption button. The host usually treats it as a native caption button, so the app sees
// no pointer over it: it counts as hovered when the pointer is inside or when the host reports it.
class WindowCaptionButton : public QWidget {
  Q_OBJECT

 public:
  WindowCaptionButton(app::WindowFrameController* controller, app::WindowHeader header, QString id,
                      std::function<void()> action, QWidget* parent = nullptr);

  const QString& id() const { return id_; }
  bool hovered() const;
  void setLabel(const QString& label);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  app::WindowFrameController* controller_;
  QString id_;
  std::function<void()> action_;
  bool pointerInside_ = false;
  WindowFrameRegion* region_;
};

}  // namespace varnel::browser
