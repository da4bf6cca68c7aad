#pragma once

#include <QWidget>

namespace varnel::design {

// Base of the kit's in-window overlays (sheets, popups, messages): a child of the window that covers
// it and follows its size. Being a child widget rather than a window of its own, an overlay stacks
// above a web view in the same window and never takes activation from it.
class OverlayHost : public QWidget {
  Q_OBJECT

 public:
  explicit OverlayHost(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  virtual void windowResized() {}
};

}  // namespace varnel::design
