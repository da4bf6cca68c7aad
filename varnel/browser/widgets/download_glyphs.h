#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::browser {

// The glyphs of the download rows and the download warning, on the 24-unit grid and stroke of the browser's
// glyphs.
enum class DownloadGlyph { image, document, pause, play, warning };

void paintDownloadGlyph(QPainter& painter, DownloadGlyph glyph, const QRectF& box, const QColor& color);

}  // namespace varnel::browser
