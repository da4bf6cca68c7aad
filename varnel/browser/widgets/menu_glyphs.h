#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::browser {

// The browser menu's row glyphs, on the 24-unit grid of the browser glyphs with their stroke.
enum class MenuGlyph {
  home,
  group,
  translate,
  history,
  download,
  camera,
  pdf,
  share,
  extension,
  monitor,
  gear,
  key,
  help,
  wallpaper,
  person,
  openExternal,
  code,
  exit,
  tabs,
  starOutline,
  starFilled,
};

void paintMenuGlyph(QPainter& painter, MenuGlyph glyph, const QRectF& box, const QColor& color);

}  // namespace varnel::browser
