/*
 * Paints three dots whose opacities follow the position of a looping one-second animation. The
 * animation's ticks only request repaints; paintEvent reads the current position itself and turns
 * it into one opacity per dot. Showing the widget starts the loop and hiding it stops it.
 */
#include "varnel/browser/widgets/assistant/pulsing_dots.h"

#include "varnel/browser/widgets/assistant/assistant_look.h"
#include "varnel/browser/widgets/assistant/task_card_view.h"
#include "varnel_design/kit/motion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace varnel::browser {

PulsingDots::PulsingDots(QWidget* parent) : QWidget(parent), ctrl_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("assistant-pulsing-dots"));
  setFixedSize(sizeHint());
  ctrl_->setStartValue(0.0);
  ctrl_->setEndValue(1.0);
  ctrl_->setDuration(1000);
  ctrl_->setLoopCount(-1);
  connect(ctrl_, &QVariantAnimation::valueChanged, this, [this] {
    const long long frame = design::motion::indicatorFrame();
    // Ticks that fall within the same indicator frame are dropped, so the dots repaint at most
    // once per frame however often the animation reports a value.
    if (frame == frame_) return;
    frame_ = frame;
    update();
  });
}

bool PulsingDots::isAnimating() const { return ctrl_->state() == QAbstractAnimation::Running; }

void PulsingDots::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const auto opacities = pulsingDotOpacities(ctrl_->currentValue().toDouble());
  for (int i = 0; i < 3; ++i) {
    QColor color = assistant_look::kAccent;
    color.setAlphaF(opacities[static_cast<std::size_t>(i)]);
    painter.setBrush(color);
    // The dots start at 0, 7 and 14 and are 4 wide, so the last ends at 18, the full width of the
    // size hint. Changing the size or the step means changing both.
    painter.drawEllipse(QRectF(i * 7.0, 2, 4, 4));
  }
}

void PulsingDots::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ctrl_->start();
}

void PulsingDots::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  ctrl_->stop();
}

}  // namespace varnel::browser
