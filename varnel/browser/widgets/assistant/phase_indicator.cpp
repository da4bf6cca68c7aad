/*
 * Lays out a symbol, a label and the pulsing dots in one row and keeps the symbol and the label in
 * step with the current phase. A phase change goes through setPhase, which updates both children;
 * the dots run by themselves. The widget itself paints only the separating line at its top.
 */
#include "varnel/browser/widgets/assistant/phase_indicator.h"

#include "varnel/browser/widgets/assistant/phase_glyph.h"
#include "varnel/browser/widgets/assistant/pulsing_dots.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace varnel::browser {

PhaseIndicator::PhaseIndicator(QWidget* parent) : QWidget(parent), glyph_(new PhaseGlyph(this)) {
  setObjectName(QStringLiteral("assistant-phase-indicator"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 7, 16, 7);
  row->setSpacing(0);
  row->addWidget(glyph_);
  row->addSpacing(9);
  label_ = page_kit::plainLabel(QString(), 13, QFont::Medium, this);
  page_kit::setMuted(label_);
  row->addWidget(label_);
  row->addSpacing(6);
  row->addWidget(new PulsingDots(this));
  // Takes up the spare width, so the row stays at the left.
  row->addStretch(1);
  // Has to come after the label is created, since setPhase writes to it.
  setPhase(AiPhase::thinking);
}

void PhaseIndicator::setPhase(AiPhase phase) {
  glyph_->setSymbol(phaseSymbol(phase));
  // A phase without a label of its own reads "Thinking", so the strip is not left without words.
  label_->setText(phaseLabel(phase).value_or(QStringLiteral("Thinking")));
}

QString PhaseIndicator::label() const { return label_->text(); }

void PhaseIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor line = page_kit::outline(this);
  line.setAlphaF(0.5);
  painter.fillRect(QRect(0, 0, width(), 1), line);
}

}  // namespace varnel::browser
