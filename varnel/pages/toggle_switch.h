#pragma once

#include <QAbstractButton>

namespace varnel::pages {

// An on/off switch: a rounded track in the accent colour when on, with a round knob.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {44, 26}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnel::pages
