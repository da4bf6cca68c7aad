/*
 * Reports how far the pointer moved sideways with each mouse move, measured from the previous
 * event.
 */
#include "varnel/browser/page/assistant_panel_handle.h"

#include <QMouseEvent>

namespace varnel::browser {

AssistantPanelHandle::AssistantPanelHandle(std::function<void(int dx)> dragged, QWidget* parent)
    : QWidget(parent), dragged_(std::move(dragged)) {
  setObjectName(QStringLiteral("assistant-panel-handle"));
  setFixedWidth(5);
  setCursor(Qt::SplitHCursor);
}

void AssistantPanelHandle::mousePressEvent(QMouseEvent* event) { lastX_ = event->globalPosition().x(); }

void AssistantPanelHandle::mouseMoveEvent(QMouseEvent* event) {
  // Screen coordinates are used because the handle itself may move during the drag; a press at 100
  // and moves to 103 and 101 report 3 and -2.
  const double x = event->globalPosition().x();
  dragged_(static_cast<int>(x - lastX_));
  lastX_ = x;
}

}  // namespace varnel::browser
