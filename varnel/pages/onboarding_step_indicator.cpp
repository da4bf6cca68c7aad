/*
 * Draws a row of rounded bars in which the current step's bar is wide and accent-coloured, and
 * animates the widths when the step changes. setStep records the old and new step and restarts the
 * animation; its ticks write progress_ and ask for a repaint, and paintEvent works out the bars
 * from from_, step_ and progress_.
 */
#include "varnel/pages/onboarding_step_indicator.h"

#include "varnel/pages/onboarding_rules.h"

#include <QPainter>
#include <QVariantAnimation>

namespace varnel::pages {

OnboardingStepIndicator::OnboardingStepIndicator(QWidget* parent)
    : QWidget(parent), move_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("onboarding-step-indicator"));
  setAccessibleName(OnboardingRules::indicatorLabel(0));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  move_->setDuration(220);
  move_->setStartValue(0.0);
  move_->setEndValue(1.0);
  move_->setEasingCurve(QEasingCurve::OutCubic);
  connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    progress_ = value.toDouble();
    update();
  });
}

void OnboardingStepIndicator::setStep(int step) {
  if (step == step_) {
    return;
  }
  from_ = step_;
  step_ = step;
  setAccessibleName(OnboardingRules::indicatorLabel(step));
  move_->stop();
  progress_ = 0;
  move_->start();
}

QSize OnboardingStepIndicator::sizeHint() const {
  // One wide bar, then the rest with a gap of 6 before each: with three steps, 26 + 2 * (7 + 6) =
  // 52.
  return {kCurrentWidth + (OnboardingRules::kStepCount - 1) * (kOtherWidth + 6), 7};
}

void OnboardingStepIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QColor accent = palette().color(QPalette::Highlight);
  QColor muted = palette().color(QPalette::PlaceholderText);
  muted.setAlphaF(0.45);
  double x = 0;
  for (int i = 0; i < OnboardingRules::kStepCount; ++i) {
    // Halfway from step 0 to step 1 both bars are 16.5 wide, so the row keeps its total width.
    // Until the first change from_ equals step_ and nothing moves.
    const double start = i == from_ ? kCurrentWidth : kOtherWidth;
    const double end = i == step_ ? kCurrentWidth : kOtherWidth;
    const double width = start + (end - start) * progress_;
    painter.setBrush(i == step_ ? accent : muted);
    painter.drawRoundedRect(QRectF(x, 0, width, height()), height() / 2.0, height() / 2.0);
    x += width + 6;
  }
}

}  // namespace varnel::pages
