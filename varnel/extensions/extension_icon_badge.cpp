/*
 * Paints an extension's icon text on a tinted rounded square, or a puzzle piece in its stead. The
 * choice is made once, in the constructor: text_ is set only when drawable() accepts the trimmed
 * text. paintEvent then takes an empty text_ as the sign to draw the puzzle piece.
 */
#include "varnel/extensions/extension_icon_badge.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/tool_glyphs.h"
#include "varnel_design/kit/text_scale.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace varnel::extensions {

ExtensionIconBadge::ExtensionIconBadge(const std::optional<QString>& icon, int size, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("extension-icon-badge"));
  setFixedSize(size, size);
  // Set before drawable() is asked, because the check uses this font; a badge of 48 asks for a
  // size of 24.
  setFont(design::TextScale::font(this, size / 2.0));
  const QString text = icon ? icon->trimmed() : QString();
  if (!text.isEmpty() && drawable(text, font())) text_ = text;
}

bool ExtensionIconBadge::drawable(const QString& text, const QFont& font) {
  // Laid out as it will be painted, font fallback included; glyph 0 is the font's "missing" box.
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  // Without a glyph run there is nothing to paint, so the text counts as not drawable.
  if (runs.isEmpty()) return false;
  for (const QGlyphRun& run : runs) {
    const QList<quint32> glyphs = run.glyphIndexes();
    // One missing glyph turns down the whole text.
    if (std::find(glyphs.begin(), glyphs.end(), 0u) != glyphs.end()) return false;
  }
  return true;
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
