#pragma once

#include "varnel_design/kit/motion.h"

#include <QObject>

#include <functional>

class QWidget;

namespace varnel::design {

// Holds a widget that the style animates, such as a busy progress bar, to the indicators' cadence of
// motion.h. The style asks for a repaint on every animation tick, and in a window that holds a web view
// each repaint composes the whole window: while the first page loads, those compositions would take
// the cores the page needs. A tick in the frame already drawn is taken and dropped, so the style's
// animation keeps running and the widget repaints once the frame number moves on.
class IndicatorPace : public QObject {
 public:
  using FrameSource = std::function<long long()>;

  explicit IndicatorPace(QWidget* widget, FrameSource frame = motion::indicatorFrame);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FrameSource frame_;
  long long drawn_ = -1;
};

}  // namespace varnel::design
