#pragma once

#include <QScrollArea>

namespace varnel::devtools {

// Shows its child filling the space while there is at least `minHeight` of it; in less, the child is
// laid out `scrollHeight` high and scrolls. The child stays the same widget in both layouts, so it
// keeps its state when the space changes.
class PanelViewport : public QScrollArea {
  Q_OBJECT

 public:
  PanelViewport(QWidget* child, int minHeight, int scrollHeight, QWidget* parent = nullptr);

  bool scrolls() const { return scrolls_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();

  int minHeight_;
  int scrollHeight_;
  bool scrolls_ = false;
};

}  // namespace varnel::devtools
