#pragma once

#include "varnel_core/ai_phase.h"

#include <QWidget>

class QLabel;

namespace varnel::browser {

class PhaseGlyph;

// The one-line strip under the conversation while the assistant works: the phase's symbol and label
// and the pulsing dots.
class PhaseIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit PhaseIndicator(QWidget* parent = nullptr);

  void setPhase(AiPhase phase);
  QString label() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PhaseGlyph* glyph_;
  QLabel* label_;
};

}  // namespace varnel::browser
