#pragma once

#include <QWidget>

#include <functional>

class QMouseEvent;

namespace varnel::browser {

// The drag strip between the page and the assistant panel; it reports each move's horizontal step.
class AssistantPanelHandle final : public QWidget {
 public:
  AssistantPanelHandle(std::function<void(int dx)> dragged, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::function<void(int dx)> dragged_;
  double lastX_ = 0;
};

}  // namespace varnel::browser
