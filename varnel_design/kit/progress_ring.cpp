/*
 * Draws an arc that either turns endlessly or shows a fixed share. setValue and the show and hide
 * events meet in updateTurning, which runs the animation just while the ring is visible and has no
 * value. The animation stores the angle that paintEvent reads.
 */
#include "varnel_design/kit/progress_ring.h"

#include "varnel_design/kit/motion.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace varnel::design {

ProgressRing::ProgressRing(int diameter, double strokeWidth, QWidget* parent)
    : QWidget(parent), stroke_(strokeWidth), turn_(new QVariantAnimation(this)) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  turn_->setStartValue(0.0);
  turn_->setEndValue(360.0);
  turn_->setDuration(1100);
  turn_->setLoopCount(-1);
  connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
    const long long frame = motion::indicatorFrame();
    // Ticks within the same 50 ms frame are dropped. A turn of 1100 ms thus has about 22 steps of
    // some 16 degrees.
    if (frame == frame_) return;
    frame_ = frame;
    angle_ = angle.toDouble();
    update();
  });
}

void ProgressRing::setColor(QColor color) {
  color_ = color;
  update();
}

void ProgressRing::setValue(std::optional<double> value) {
  value_ = value ? std::optional(std::clamp(*value, 0.0, 1.0)) : std::nullopt;
  updateTurning();
  update();
}

bool ProgressRing::isTurning() const { return turn_->state() == QAbstractAnimation::Running; }

void ProgressRing::showEvent(QShowEvent*) { updateTurning(); }
void ProgressRing::hideEvent(QHideEvent*) { updateTurning(); }

void ProgressRing::updateTurning() {
  const bool turn = isVisible() && !value_;
  if (turn && !isTurning()) turn_->start();
  if (!turn && isTurning()) turn_->stop();
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = color_.isValid() ? color_ : palette().color(QPalette::Highlight);
  painter.setPen(QPen(color, stroke_, Qt::SolidLine, Qt::RoundCap));
  // The pen is centred on the arc, so half its width would fall outside the widget; a stroke of 3
  // gives an inset of 2.
  const double inset = stroke_ / 2 + 0.5;
  const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  // Qt angles are sixteenths of a degree, counter-clockwise from three o'clock.
  if (value_) {
    // Starts at twelve o'clock, and the negative span runs clockwise: 0.25 gives -1440, a quarter
    // turn.
    painter.drawArc(box, 90 * 16, static_cast<int>(-*value_ * 360 * 16));
    return;
  }
  // A three-quarter arc whose start moves clockwise as angle_ grows.
  painter.drawArc(box, static_cast<int>(-angle_ * 16), 270 * 16);
}

}  // namespace varnel::design
