#pragma once

#include <QWidget>

class QVariantAnimation;

namespace varnel::browser {

// Three dots pulsing in turn at the end of the phase line. The animation runs only while shown.
class PulsingDots : public QWidget {
  Q_OBJECT

 public:
  explicit PulsingDots(QWidget* parent = nullptr);

  bool isAnimating() const;
  QSize sizeHint() const override { return {18, 8}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation* ctrl_;
  long long frame_ = -1;
};

}  // namespace varnel::browser
