#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace varnel::design {

// A turning ring for work of unknown length, or a filled arc for a known fraction.
class ProgressRing : public QWidget {
  Q_OBJECT

 public:
  ProgressRing(int diameter, double strokeWidth, QWidget* parent = nullptr);

  void setColor(QColor color);
  // None: the ring turns; a value from 0 to 1: that share of the ring, still.
  void setValue(std::optional<double> value);
  std::optional<double> value() const { return value_; }
  bool isTurning() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateTurning();

  double stroke_;
  QColor color_;
  std::optional<double> value_;
  QVariantAnimation* turn_;
  double angle_ = 0;
  long long frame_ = -1;
};

}  // namespace varnel::design
