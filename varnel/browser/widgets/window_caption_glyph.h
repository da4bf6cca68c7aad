#pragma once

#include <QColor>
#include <QLineF>
#include <QPolygonF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class QPalette;

namespace varnel::browser {

// The strokes of one caption button's glyph in its 12 x 12 box: open polylines, each drawn as is.
std::vector<QPolygonF> captionGlyph(const QString& kind, bool maximized);
void paintCaptionGlyph(QPainter& painter, const QString& kind, bool maximized, const QColor& color);

struct CaptionButtonColors {
  std::optional<QColor> background;
  QColor glyph;
};

// Close turns red with a white glyph under the pointer; the others take a faint tint of the glyph colour.
CaptionButtonColors captionButtonColors(const QString& id, bool hovered, bool dark);

// The caption background, the same as the tab strip's.
QColor windowCaptionColor(bool dark);
// Whether a widget is drawn in the dark look, judged by its palette.
bool isDarkPalette(const QPalette& palette);

}  // namespace varnel::browser
