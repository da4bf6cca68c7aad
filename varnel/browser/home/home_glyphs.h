#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::browser {

// Glyphs of the home page, drawn on the browser's 24-unit grid with its stroke.
enum class HomeGlyph { clock, bookmark, tab, microphone, article, brokenPicture };

void paintHomeGlyph(QPainter& painter, HomeGlyph glyph, const QRectF& box, const QColor& color);

}  // namespace varnel::browser
