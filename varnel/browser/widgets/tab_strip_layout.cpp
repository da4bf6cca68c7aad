#include "varnel/browser/widgets/tab_strip_layout.h"

#include "foundation/display_text.h"
#include "foundation/readable_address.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/url_cleaner.h"

#include <algorithm>
#include <cmath>

namespace varnel::browser {

double TabStripLayout::tabWidth(double areaWidth, qsizetype tabCount, bool framed, double minWidth,
                                double maxWidth) {
  const double available = std::max(0.0, framed ? areaWidth - kFramedReserve : areaWidth);
  const auto count = std::clamp<qsizetype>(tabCount, 1, 10'000);
  const double shared = std::floor(available / static_cast<double>(count));
  if (shared >= minWidth) return std::min(shared, maxWidth);
  const double shown = std::max(1.0, std::floor(available / minWidth));
  return std::clamp(std::floor(available / shown), minWidth, maxWidth);
}

double TabStripLayout::listWidth(double areaWidth, qsizetype tabCount, double tabWidth, bool framed) {
  const double available = std::max(0.0, framed ? areaWidth - kFramedReserve : areaWidth);
  const double tiles = static_cast<double>(std::max<qsizetype>(tabCount, 0)) * tabWidth;
  if (tiles <= available) return framed ? tiles : available;
  return tabWidth > 0 ? std::floor(available / tabWidth) * tabWidth : 0;
}

double TabStripLayout::trackWidth(qsizetype tabCount, double tabWidth, double viewport) {
  const double tiles = static_cast<double>(std::max<qsizetype>(tabCount, 0)) * tabWidth;
  if (tabWidth <= 0 || tiles <= viewport) return tiles;
  return viewport + std::ceil((tiles - viewport) / tabWidth) * tabWidth;
}

double TabStripLayout::restingOffset(double offset, double tabWidth, double maxOffset) {
  const double resting = tabWidth > 0 ? std::round(offset / tabWidth) * tabWidth : 0;
  return std::clamp(resting, 0.0, std::max(0.0, maxOffset));
}

double TabStripLayout::revealOffset(qsizetype activeIndex, double tabWidth, double offset, double viewport,
                                    double maxOffset) {
  if (activeIndex < 0 || tabWidth <= 0) return offset;
  const double left = static_cast<double>(activeIndex) * tabWidth;
  double target = offset;
  if (left < offset)
    target = left;
  else if (left + tabWidth > offset + viewport)
    // The first tile start at or after the offset that shows the tile's right edge.
    target = std::ceil((left + tabWidth - viewport) / tabWidth) * tabWidth;
  return std::clamp(target, 0.0, std::max(0.0, maxOffset));
}

qsizetype TabStripLayout::dropGap(qsizetype from, double dropX, double tabWidth, qsizetype tabCount) {
  if (tabWidth <= 0 || tabCount <= 0) return from;
  // The slot under the tile's centre among the tiles still in the list, then counted in the original
  // list: a slot at or after the tile's own place is one further on.
  const auto slot =
      std::clamp<qsizetype>(static_cast<qsizetype>(std::floor(dropX / tabWidth)), 0, tabCount - 1);
  return slot >= from ? slot + 1 : slot;
}

QString TabStripLayout::tileLabel(const QString& title, const QString& url, bool isPrivate) {
  if (isPrivate) return QStringLiteral("Private tab");
  if (BrowserState::isHome(url)) return QStringLiteral("New Tab");
  return UrlCleaner::historyTitle(title, url);
}

QString TabStripLayout::tileTooltip(const QString& label, const QString& url, bool isPrivate,
                                    const std::function<bool(char32_t)>& drawable) {
  if (isPrivate) return QStringLiteral("Private tab");
  if (BrowserState::isHome(url)) return label;
  // Only the start of an address a page made megabytes long is read: a character shown from its escapes
  // takes at most nine characters of the encoded form.
  const QString start = url.left(9 * (foundation::kMaxDisplayLength + 1));
  return label + u'\n' + foundation::cutForDisplay(foundation::readableAddress(start, drawable));
}

}  // namespace varnel::browser
