#pragma once

#include "varnel/devtools/devtools_position.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace varnel::devtools {

// The strip at the top of the dock that resizes it. At the bottom it follows vertical drags (up makes
// the dock taller); at a side horizontal ones (towards the page makes it wider). Each move reports
// the change in size.
class DevToolsResizeHandle : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 18;

  DevToolsResizeHandle(std::function<void(double delta)> onResize, QWidget* parent = nullptr);

  void setPosition(DevToolsPosition position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void(double delta)> onResize_;
  DevToolsPosition position_ = DevToolsPosition::bottom;
  std::optional<QPointF> last_;
};

}  // namespace varnel::devtools
