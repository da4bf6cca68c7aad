/*
 * Builds a card with a mark, a short text and a button that runs the callback given at
 * construction. The card knows nothing of the inspected element: its owner switches the button on
 * or off, and the callback does the work.
 */
#include "varnel/devtools/ai_element_card.h"

#include "varnel/devtools/devtools_button.h"
#include "varnel/devtools/panel_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace varnel::devtools {

AiElementCard::AiElementCard(std::function<void()> onAsk, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("devtools-ai-inspector"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(kit::aiMark(23, this), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout();
  text->setSpacing(2);
  text->addWidget(kit::label(QStringLiteral("AI Inspector"), 14, QFont::DemiBold, this));
  QLabel* line =
      kit::mutedLabel(QStringLiteral("Understand this element and explore fixes with Olvek."), 12, this);
  line->setWordWrap(true);
  text->addWidget(line);
  // The text column takes the spare width, so the wrapped line adapts while the mark and button
  // keep their size.
  row->addLayout(text, 1);
  ask_ = new DevToolsButton(DevToolsButton::Look::filled, DevToolsGlyph::sparkle, QStringLiteral("Ask Olvek"),
                            this);
  ask_->setObjectName(QStringLiteral("devtools-ai-inspector-ask"));
  // The callback is run without a check, so it must not be empty.
  connect(ask_, &QAbstractButton::clicked, this, [onAsk = std::move(onAsk)] { onAsk(); });
  row->addWidget(ask_, 0, Qt::AlignVCenter);
}

void AiElementCard::setAskEnabled(bool enabled) { ask_->setEnabled(enabled); }

void AiElementCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor accent = kit::accent(this);
  painter.setPen(QPen(kit::tint(accent, 0.25), 1));
  painter.setBrush(kit::tint(accent, kit::isDark(this) ? 0.12 : 0.06));
  // The outline is inset from the widget, which leaves a gap around the card; the half pixels keep
  // its one-pixel line sharp. Layout margins count from the widget's edge, so the left margin of
  // 14 leaves 5.5 pixels inside the outline.
  painter.drawRoundedRect(QRectF(rect()).adjusted(8.5, 6.5, -8.5, -6.5), 14, 14);
}

}  // namespace varnel::devtools
