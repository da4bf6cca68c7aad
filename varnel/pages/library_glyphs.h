#pragma once

#include "varnel/browser/widgets/page_kit/painted_icon.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace varnel::pages {

// The glyphs of the library, account and help pages, on the browser's 24-unit grid and stroke.
enum class LibraryGlyph {
  bookmark,
  history,
  searchOff,
  trash,
  moreHorizontal,
  moreVertical,
  add,
  sweep,
  article,
  book,
  doneAll,
  download,
  folder,
  chart,
  person,
  check,
  close,
  question,
  bug,
  trendDown,
  chat,
  copy,
  accountCircle,
  mail,
  premium,
  logout,
  login,
  refresh,
  open,
  edit,
  link,
  share,
  info,
  expandMore,
  expandLess,
};

void paintLibraryGlyph(QPainter& painter, LibraryGlyph glyph, const QRectF& box, const QColor& color);
browser::IconPainter libraryIcon(LibraryGlyph glyph);

}  // namespace varnel::pages
