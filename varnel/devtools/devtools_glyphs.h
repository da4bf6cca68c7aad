#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::devtools {

// The developer tools' own glyphs, line drawings on a 24-unit grid in the colour given.
enum class DevToolsGlyph {
  tree,
  terminal,
  braces,
  hub,
  storage,
  storageOutlined,
  barChart,
  code,
  sparkle,
  close,
  splitView,
  dropDown,
  refresh,
  forward,
  expandMore,
  expandLess,
  chevronRight,
  globe,
  searchOff,
  pointer,
  copy,
  add,
  bolt,
  errorOutline,
  warning,
  circleOutline,
  resultArrow,
  clear,
  play,
  pause,
  arrowUp,
  search,
  script,
  styleSheet,
  image,
  document,
  travelExplore,
  info,
  cookie,
  dataUsage,
  bug,
  dashboard,
};

void paintDevToolsGlyph(QPainter& painter, DevToolsGlyph glyph, const QRectF& box, const QColor& color);

}  // namespace varnel::devtools
