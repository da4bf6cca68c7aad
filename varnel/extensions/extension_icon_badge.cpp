#include "varnel/extensions/extension_icon_badge.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/tool_glyphs.h"
#include "varnel_design/kit/text_scale.h"

#include <QPainter>

namespace varnel::extensions {

ExtensionIconBadge::ExtensionIconBadge(const std::optional<QString>& icon, int size, QWidget* parent)
    : QWidget(parent), text_(icon && !icon->trimmed().isEmpty() ? icon->trimmed() : QString()) {
  setObjectName(QStringLiteral("extension-icon-badge"));
  setFixedSize(size, size);
  setFont(design::TextScale::font(this, size / 2.0));
}

void ExtensionIconBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor tint = browser::page_kit::primary(this);
  tint.setAlphaF(0.12);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint);
  painter.drawRoundedRect(QRectF(rect()), width() / 4.0, width() / 4.0);
  if (text_.isEmpty()) {
    const double glyph = width() / 2.0;
    design::paintToolGlyph(painter, design::ToolGlyph::puzzle,
                           QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph),
                           browser::page_kit::primary(this));
    return;
  }
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

}  // namespace varnel::extensions
