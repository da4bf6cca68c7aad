/*
 * Builds the three caption buttons and binds each to a command of the window frame controller. A
 * click spawns that command as a task; the new window state comes back through the controller's
 * listener, which refreshes labels and repaints.
 */
#include "varnel/browser/widgets/window_caption_buttons.h"

#include "foundation/async/spawn.h"
#include "varnel/browser/widgets/window_caption_button.h"

#include <QHBoxLayout>

namespace varnel::browser {

WindowCaptionButtons::WindowCaptionButtons(app::WindowFrameController* controller, app::WindowHeader header,
                                           QWidget* parent)
    : QWidget(parent), controller_(controller) {
  // The click handler keeps id as a bare pointer, so it must be a string literal or something else
  // that outlives the button.
  const auto make = [this, controller, header](const char* id,
                                               QCoro::Task<void> (app::WindowFrameController::*command)()) {
    return new WindowCaptionButton(
        controller, header, QString::fromLatin1(id),
        [controller, command, id] {
          foundation::spawn((controller->*command)(),
                            QStringLiteral("caption button ") + QString::fromLatin1(id));
        },
        this);
  };
  minimize_ = make("minimize", &app::WindowFrameController::minimize);
  maximize_ = make("maximize", &app::WindowFrameController::toggleMaximize);
  close_ = make("close", &app::WindowFrameController::close);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(minimize_);
  row->addWidget(maximize_);
  row->addWidget(close_);
  // refresh() uses all three buttons, so listening starts only once they exist. The direct call
  // after it sets the first labels.
  subscription_ = controller_->listen([this] { refresh(); });
  refresh();
}

// Returns null when no button has the id.
WindowCaptionButton* WindowCaptionButtons::button(const QString& id) const {
  for (WindowCaptionButton* button : {minimize_, maximize_, close_}) {
    if (button->id() == id) {
      return button;
    }
  }
  return nullptr;
}

// The explicit repaints are needed because the maximized state and the host's hover live in the
// controller, so Qt can't tell that the buttons look different.
void WindowCaptionButtons::refresh() {
  minimize_->setLabel(QStringLiteral("Minimize"));
  maximize_->setLabel(controller_->maximized() ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
  close_->setLabel(QStringLiteral("Close window"));
  minimize_->update();
  maximize_->update();
  close_->update();
}

}  // namespace varnel::browser
