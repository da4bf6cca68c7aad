#pragma once

#include "varnel/browser/widgets/assistant/task_card_view.h"

#include <QWidget>

namespace varnel::design {
class ProgressRing;
}

namespace varnel::browser {

// A phase's 15 px symbol in the accent colour, or the small turning ring.
class PhaseGlyph : public QWidget {
  Q_OBJECT

 public:
  explicit PhaseGlyph(QWidget* parent = nullptr);

  void setSymbol(PhaseSymbol symbol);
  PhaseSymbol symbol() const { return symbol_; }
  QSize sizeHint() const override { return {15, 15}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PhaseSymbol symbol_ = PhaseSymbol::spinner;
  design::ProgressRing* ring_;
};

}  // namespace varnel::browser
