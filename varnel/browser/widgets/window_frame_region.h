#pragma once

#include "varnel/app/window_frame_controller.h"
#include "varnel/app/window_header.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace varnel::browser {

// Marks a widget's box as a caption area of the custom frame: after every layout of the box, or a move of
// anything that holds it, it registers the box with the controller, and it removes it when the box is
// hidden or goes.
class WindowFrameRegion : public QObject {
 public:
  WindowFrameRegion(QWidget* target, app::WindowFrameController* controller, app::WindowHeader header,
                    QString id);
  ~WindowFrameRegion() override;

  // New inputs: an area moved to another controller is removed from the first.
  void setInputs(app::WindowFrameController* controller, app::WindowHeader header, QString id);

  // The box in the window's logical pixels, or zeros once it is hidden, gone or has no size.
  app::FrameRect rect() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void scheduleRegistration();
  void registerNow();
  void watchAncestors();

  QPointer<QWidget> target_;
  // The widgets between the box and its window: a bar shown or hidden above them moves the box in the
  // window without moving it in its parent.
  QList<QPointer<QWidget>> ancestors_;
  app::WindowFrameController* controller_;
  app::WindowHeader header_;
  QString id_;
  bool registrationScheduled_ = false;
};

}  // namespace varnel::browser
