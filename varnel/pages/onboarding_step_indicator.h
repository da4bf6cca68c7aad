#pragma once

#include <QWidget>

class QVariantAnimation;

namespace varnel::pages {

// Three short bars for the onboarding steps: the current one long and in the accent colour, the others
// short and muted, growing and shrinking over 220 ms. Read out as "Step n of 3".
class OnboardingStepIndicator : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCurrentWidth = 26;
  static constexpr int kOtherWidth = 7;

  explicit OnboardingStepIndicator(QWidget* parent = nullptr);

  void setStep(int step);
  int step() const { return step_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int step_ = 0;
  int from_ = 0;
  double progress_ = 1;
  QVariantAnimation* move_;
};

}  // namespace varnel::pages
