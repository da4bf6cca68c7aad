#pragma once

#include "varnel/app/window_frame_controller.h"
#include "varnel/app/window_header.h"

#include <QWidget>

namespace varnel::browser {

class WindowCaptionButtons;
class WindowDragRegion;

// The 40-pixel caption that stands in for the system title bar while the custom frame is on: the drag
// area with the logo and product name, and the three caption buttons.
class WindowCaptionBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 40;

  WindowCaptionBar(app::WindowFrameController* controller, app::WindowHeader header,
                   QWidget* parent = nullptr);

  WindowDragRegion* dragRegion() const { return drag_; }
  WindowCaptionButtons* buttons() const { return buttons_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  WindowDragRegion* drag_;
  WindowCaptionButtons* buttons_;
};

}  // namespace varnel::browser
