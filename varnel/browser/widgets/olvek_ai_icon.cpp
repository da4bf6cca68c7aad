/*
 * A fixed-size square widget that hands its whole area to the shared logo painter at each repaint,
 * smoothed for shapes and scaled images, and carries an accessible name for screen readers.
 */
#include "varnel/browser/widgets/olvek_ai_icon.h"

#include "varnel_design/icons/engine_logo.h"

#include <QPainter>

namespace varnel::browser {

OlvekAiIcon::OlvekAiIcon(int size, QWidget* parent) : QWidget(parent), size_(size) {
  setObjectName(QStringLiteral("olvek-ai-icon"));
  setAccessibleName(QStringLiteral("Olvek AI"));
  setFixedSize(size, size);
}

void OlvekAiIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  design::paintEngineLogo(painter, design::EngineLogo::olvekAi, QRectF(rect()));
}

}  // namespace varnel::browser
