#include "varnel_design/kit/indicator_pace.h"

#include <QEvent>
#include <QWidget>

#include <utility>

namespace varnel::design {

IndicatorPace::IndicatorPace(QWidget* widget, FrameSource frame) : QObject(widget), frame_(std::move(frame)) {
  widget->installEventFilter(this);
}

bool IndicatorPace::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::StyleAnimationUpdate) {
    return QObject::eventFilter(watched, event);
  }
  const long long frame = frame_();
  if (frame != drawn_) {
    drawn_ = frame;
    return QObject::eventFilter(watched, event);
  }
  // Accepted, or the style takes the widget for hidden and stops its animation.
  event->accept();
  return true;
}

}  // namespace varnel::design
