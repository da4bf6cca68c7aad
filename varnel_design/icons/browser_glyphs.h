#pragma once

#include "varnel_design/icons/browser_symbol.h"
#include "varnel_design/icons/glyph_grid.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::design {

// Draws one glyph scaled from the 24-unit grid into `box`. `stop` is the one filled glyph.
void paintBrowserSymbol(QPainter& painter, BrowserSymbol symbol, const QRectF& box, const QColor& color);

// The hat-and-glasses glyph of private browsing, on the same grid.
void paintIncognito(QPainter& painter, const QRectF& box, const QColor& color);

// Further glyphs of the chrome drawn on the same grid with the same stroke.
enum class ChromeGlyph { moreVertical, globe, compass, privateEye, star, starFilled, chevronRight, check };
void paintChromeGlyph(QPainter& painter, ChromeGlyph glyph, const QRectF& box, const QColor& color);

}  // namespace varnel::design
