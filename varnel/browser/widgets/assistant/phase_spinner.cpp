/*
 * Puts a ring above a label and fades the whole widget in and out through one opacity effect. A
 * looping animation feeds its value to the effect, and the show and hide events start and stop it,
 * so it does no work while the widget is hidden.
 */
#include "varnel/browser/widgets/assistant/phase_spinner.h"

#include "varnel/browser/widgets/assistant/assistant_look.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/progress_ring.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace varnel::browser {

PhaseSpinner::PhaseSpinner(const QString& label, QWidget* parent)
    : QWidget(parent), fade_(new QGraphicsOpacityEffect(this)), pulse_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("assistant-busy-state"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(14);
  auto* ring = new design::ProgressRing(28, 2.5, this);
  ring->setColor(assistant_look::kAccent);
  column->addWidget(ring, 0, Qt::AlignHCenter);
  QLabel* text = page_kit::plainLabel(label, 13.5, QFont::Medium, this);
  text->setAlignment(Qt::AlignCenter);
  page_kit::setMuted(text);
  column->addWidget(text, 0, Qt::AlignHCenter);
  // The effect covers the children too, so ring and label fade together. The widget takes
  // ownership of it.
  setGraphicsEffect(fade_);
  // The first and last key values are equal, so the endless loop has no jump. With the default
  // linear easing the opacity rises from 0.45 to 1.0 in 1100 ms and falls back in the next 1100;
  // at 550 ms it is 0.725.
  pulse_->setKeyValueAt(0, 0.45);
  pulse_->setKeyValueAt(0.5, 1.0);
  pulse_->setKeyValueAt(1, 0.45);
  pulse_->setDuration(2200);
  pulse_->setLoopCount(-1);
  connect(pulse_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { fade_->setOpacity(value.toDouble()); });
}

bool PhaseSpinner::isAnimating() const { return pulse_->state() == QAbstractAnimation::Running; }

void PhaseSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  pulse_->start();
}

void PhaseSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A later start begins the cycle again at 0.45 and does not resume where it stopped.
  pulse_->stop();
}

}  // namespace varnel::browser
