#pragma once

#include <QAbstractButton>

namespace varnel::design {

// An on/off switch: a rounded track in the accent colour while on, with the thumb at its end. Clicking
// it or pressing Space flips it at once.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {44, 26}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace varnel::design
