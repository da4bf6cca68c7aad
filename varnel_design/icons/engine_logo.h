#pragma once

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace varnel::design {

// The search engines' marks and the maker's AI mark. They are our own simple drawings on the 24-unit
// grid, in each engine's familiar colours, so the browser ships no picture files for them.
enum class EngineLogo { olvekAi, google, bing, duckDuckGo, brave };

// The mark drawn for an engine asset name (as the search-engine selector names them), or none for a
// name that has no drawing.
std::optional<EngineLogo> engineLogoForAsset(const QString& asset);

// Draws the mark into `box`, scaled from the 24-unit grid; the marks bring their own colours.
void paintEngineLogo(QPainter& painter, EngineLogo logo, const QRectF& box);

}  // namespace varnel::design
