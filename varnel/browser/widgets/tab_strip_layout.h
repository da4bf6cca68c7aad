#pragma once

#include <QString>

#include <functional>

namespace varnel::browser {

// The tab strip's arithmetic, apart from its widgets.
class TabStripLayout {
 public:
  static constexpr double kMaxTabWidth = 232;
  static constexpr double kMinTabWidth = 132;
  // Room the framed strip keeps for its new-tab slot and the window's drag area.
  static constexpr double kFramedReserve = 88;

  // A whole number of pixels. With more tabs than fit at the least width, as wide as lets a whole number
  // of them fill the room.
  static double tabWidth(double areaWidth, qsizetype tabCount, bool framed, double minWidth = kMinTabWidth,
                         double maxWidth = kMaxTabWidth);
  // The list shows whole tiles only: with more tabs than fit it is as wide as the tiles it shows, so none
  // is drawn in part beside the buttons after it. Otherwise it fills the area unframed; framed, it is only
  // as wide as its tabs, within the area less the reserve, and the rest drags the window.
  static double listWidth(double areaWidth, qsizetype tabCount, double tabWidth, bool framed);
  // The list scrolls in whole tiles: it rests only where a tile starts at its left edge, so no tile is
  // shown without its mark and the start of its title. Past the last tile the list keeps the room that
  // lets it rest so at its end too; the width of all it scrolls over, then, for a viewport that shows
  // `viewport`.
  static double trackWidth(qsizetype tabCount, double tabWidth, double viewport);
  // The resting place nearest to `offset`, within 0 .. maxOffset.
  static double restingOffset(double offset, double tabWidth, double maxOffset);
  // The resting place that brings the active tile fully into view, moving as little as possible.
  static double revealOffset(qsizetype activeIndex, double tabWidth, double offset, double viewport,
                             double maxOffset);
  // Where a tile dragged from `from` and dropped with its centre at `dropX` lands, counted as the gap
  // before the tile was taken out (moving tile 0 past tile 2 gives 3).
  static qsizetype dropGap(qsizetype from, double dropX, double tabWidth, qsizetype tabCount);

  // The label and the tooltip of a tile. The tooltip's second line is the address as people read it, cut
  // to a display length, with what `drawable` refuses (design::drawableIn) left escaped.
  static QString tileLabel(const QString& title, const QString& url, bool isPrivate);
  static QString tileTooltip(const QString& label, const QString& url, bool isPrivate,
                             const std::function<bool(char32_t)>& drawable = {});
};

}  // namespace varnel::browser
