#pragma once

#include "foundation/subscription.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/app/window_header.h"

#include <QWidget>

namespace varnel::browser {

class WindowCaptionButton;

// Minimize, maximize or restore, and close, redrawn whenever the controller reports a change.
class WindowCaptionButtons : public QWidget {
  Q_OBJECT

 public:
  WindowCaptionButtons(app::WindowFrameController* controller, app::WindowHeader header,
                       QWidget* parent = nullptr);

  WindowCaptionButton* button(const QString& id) const;

 private:
  void refresh();

  app::WindowFrameController* controller_;
  WindowCaptionButton* minimize_;
  WindowCaptionButton* maximize_;
  WindowCaptionButton* close_;
  foundation::Subscription subscription_;
};

}  // namespace varnel::browser
