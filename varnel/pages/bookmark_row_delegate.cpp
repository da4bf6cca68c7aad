/*
 * Measures, paints and hit-tests a bookmark row from one shared geometry, so the button is found
 * where it is drawn and the height fits what is painted. The number of title lines decides that
 * geometry; it comes from a cheap width estimate, with exact measuring only near the limit. Fonts,
 * character advances, title widths and decoded icons are cached in the delegate. The view must
 * report font changes so that the text measures are dropped, and the icon source's signal clears
 * the icons.
 */
#include "varnel/pages/bookmark_row_delegate.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/site_icon.h"
#include "varnel/pages/bookmark_list_model.h"
#include "varnel/pages/library_glyphs.h"
#include "varnel/pages/library_look.h"
#include "varnel/pages/swipe_to_delete.h"
#include "varnel/services/favicon_source.h"
#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/text_scale.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace varnel::pages {

namespace {

// The measures of the library's page rows: padding, icon, gaps and the actions button.
constexpr int kPadStart = 16;
constexpr int kPadEnd = 12;
constexpr int kPadVertical = 8;
constexpr int kIcon = 26;
constexpr int kGap = 14;
constexpr int kButton = 36;
constexpr int kLineGap = 2;
constexpr int kTitleLines = 2;
// Below U+0300 (Latin, its extensions and spacing marks) a text's width is close to the sum of its
// characters' advances; an estimate this close to the width is checked by shaping the text.
constexpr char16_t kEstimatedBelow = 0x0300;
// For a text width of 282, an estimate under about 265 means one line and one over about 299 means
// two; in between the text is measured exactly.
constexpr double kCloseFraction = 0.06;

// Line breaks become spaces so that a title or site is measured as one run of text.
QString flat(QString text) {
  return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

int textWidth(int rowWidth) {
  // A row 400 wide leaves 400 - 16 - 26 - 28 - 36 - 12 = 282 for the texts; below 118 the result
  // stays at 0 instead of going negative.
  return std::max(0, rowWidth - kPadStart - kIcon - 2 * kGap - kButton - kPadEnd);
}

}  // namespace

BookmarkRowDelegate::BookmarkRowDelegate(services::FaviconSource* icons, QAbstractItemView* view)
    : QStyledItemDelegate(view), icons_(icons), view_(view) {
  // -1 marks an advance not measured yet, as a real one may be 0.
  advances_.fill(-1);
  if (icons_) {
    connect(icons_, &services::FaviconSource::updated, this, [this] {
      // All icons are dropped, including the empty entries for addresses that had none, so those
      // are asked for again.
      decoded_.clear();
      view_->viewport()->update();
    });
  }
}

// Built on first use and kept until `fontsChanged`, which ends the life of the returned reference.
const BookmarkRowDelegate::Fonts& BookmarkRowDelegate::fonts() const {
  if (!fonts_) {
    Fonts fonts{design::TextScale::font(view_, 14, QFont::Medium), design::TextScale::font(view_, 12)};
    fonts.titleHeight = QFontMetrics(fonts.title).height();
    fonts.siteHeight = QFontMetrics(fonts.site).height();
    fonts_ = std::move(fonts);
  }
  return *fonts_;
}

void BookmarkRowDelegate::fontsChanged() {
  fonts_.reset();
  advances_.fill(-1);
  titleWidths_.clear();
}

std::optional<double> BookmarkRowDelegate::estimatedWidth(const QString& text) const {
  double width = 0;
  for (const QChar unit : text) {
    // This test comes before the lookup because the character code is the index into `advances_`;
    // one character at or above the limit gives up the estimate for the whole text.
    if (unit.unicode() >= kEstimatedBelow) return std::nullopt;
    float& advance = advances_[unit.unicode()];
    if (advance < 0) advance = static_cast<float>(QFontMetricsF(fonts().title).horizontalAdvance(unit));
    width += advance;
  }
  return width;
}

int BookmarkRowDelegate::titleLines(const QString& title, int width) const {
  const QString text = flat(title);
  if (const std::optional<double> estimate = estimatedWidth(text)) {
    if (*estimate < width * (1 - kCloseFraction)) return 1;
    if (*estimate > width * (1 + kCloseFraction)) return kTitleLines;
  }
  // The exact width does not depend on the row's width, so it stays valid when the list is
  // resized.
  auto found = titleWidths_.constFind(text);
  if (found == titleWidths_.constEnd()) {
    found = titleWidths_.insert(text, QFontMetrics(fonts().title).horizontalAdvance(text));
  }
  return *found <= width ? 1 : kTitleLines;
}

// Places everything left to right, then mirrors it for right-to-left layouts. With a title line of
// 17 and a site line of 15, one line gives texts of 34 centred against the button's 36; two lines
// give 51, and the button moves down by (51 - 36) / 2 = 7. The icon stays at the top. Only the
// row's position and width are used, not its height.
BookmarkRowDelegate::Box BookmarkRowDelegate::boxFor(const QRect& row, int lines) const {
  const int titleHeight = lines * fonts().titleHeight;
  const int siteHeight = fonts().siteHeight;
  const int texts = titleHeight + kLineGap + siteHeight;
  const int inner = std::max({texts, kButton, kIcon});
  const int top = row.top() + kPadVertical;
  const int textLeft = row.left() + kPadStart + kIcon + kGap;
  const int textTop = top + (inner - texts) / 2;
  const Box ltr{QRect(row.left() + kPadStart, top, kIcon, kIcon),
                QRect(textLeft, textTop, textWidth(row.width()), titleHeight),
                QRect(textLeft, textTop + titleHeight + kLineGap, textWidth(row.width()), siteHeight),
                QRect(row.right() + 1 - kPadEnd - kButton, top + (inner - kButton) / 2, kButton, kButton)};
  const Qt::LayoutDirection direction = view_->layoutDirection();
  return {QStyle::visualRect(direction, row, ltr.icon), QStyle::visualRect(direction, row, ltr.title),
          QStyle::visualRect(direction, row, ltr.site), QStyle::visualRect(direction, row, ltr.actions)};
}

QRect BookmarkRowDelegate::actionsRect(const QModelIndex& index, const QRect& row) const {
  return boxFor(row, titleLines(index.data(Qt::DisplayRole).toString(), textWidth(row.width()))).actions;
}

void BookmarkRowDelegate::setSwipe(const QModelIndex& index, int offset) {
  swiped_ = index;
  // An invalid index ends the swipe, whatever offset comes with it.
  offset_ = index.isValid() ? offset : 0;
}

const QImage& BookmarkRowDelegate::iconFor(const QString& url) const {
  auto found = decoded_.constFind(url);
  if (found != decoded_.constEnd()) return *found;
  QImage image;
  if (icons_) {
    if (const std::optional<QByteArray> bytes = icons_->iconFor(url)) image = QImage::fromData(*bytes);
  }
  if (!image.isNull()) image = image.scaled(kIcon, kIcon, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // An empty image is stored too, so an address without an icon is not looked up at each paint.
  // The reference points into the cache: use it before the next lookup or clearing.
  return *decoded_.insert(url, image);
}

QSize BookmarkRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const int width = view_->viewport()->width();
  const int lines = titleLines(index.data(Qt::DisplayRole).toString(), textWidth(width));
  // The row's height is what is being worked out, so 0 is passed for it. With the line heights 17
  // and 15 and a one-line title, the button ends at 43, which gives 43 + 1 + 8 = 52; the 1 is
  // there because QRect's bottom is the last pixel inside.
  const Box box = boxFor(QRect(0, 0, width, 0), lines);
  const int bottom = std::max({box.site.bottom(), box.actions.bottom(), box.icon.bottom()});
  return {width, bottom + 1 + kPadVertical};
}

void BookmarkRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const int offset = index == swiped_ ? offset_ : 0;
  if (offset != 0) {
    // The backdrop is painted before the painter moves, so it stays in place. The row then slides
    // over it with an opaque fill, leaving the backdrop visible only in the strip the row has
    // left.
    SwipeToDelete::paintBackdrop(*painter, option.rect, offset, view_);
    painter->translate(offset, 0);
    painter->fillRect(option.rect, view_->palette().color(QPalette::Window));
  }
  const QColor ink = design::ambientIconColor(view_);
  const bool focused = (option.state & QStyle::State_HasFocus) && view_->hasFocus();
  if (focused || (option.state & QStyle::State_MouseOver)) {
    QColor tint = ink;
    // A row both focused and under the mouse gets just the stronger focus tint.
    tint.setAlphaF(focused ? 0.08 : 0.04);
    painter->fillRect(option.rect, tint);
  }
  const QString title = index.data(Qt::DisplayRole).toString();
  const QString url = index.data(BookmarkListModel::urlRole).toString();
  const Box box = boxFor(option.rect, titleLines(title, textWidth(option.rect.width())));
  browser::SiteIcon::paint(*painter, box.icon, iconFor(url), url, isDarkTheme(view_));

  const Qt::Alignment align =
      QStyle::visualAlignment(view_->layoutDirection(), Qt::AlignLeft) | Qt::AlignVCenter;
  const Fonts& text = fonts();
  painter->setFont(text.title);
  painter->setPen(view_->palette().color(QPalette::WindowText));
  int y = box.title.top();
  // At most two lines come back, matching the height the row was given; each is drawn one title
  // height below the last.
  for (const QString& line : design::ElidedLabel::lines(title, text.title, box.title.width(), kTitleLines)) {
    painter->drawText(QRect(box.title.left(), y, box.title.width(), text.titleHeight),
                      static_cast<int>(align), line);
    y += text.titleHeight;
  }
  painter->setFont(text.site);
  painter->setPen(browser::page_kit::muted(view_));
  painter->drawText(
      box.site, static_cast<int>(align),
      QFontMetrics(text.site).elidedText(flat(index.data(BookmarkListModel::siteRole).toString()),
                                         Qt::ElideRight, box.site.width()));
  const QRectF glyph(QRectF(box.actions).center() - QPointF(9, 9), QSizeF(18, 18));
  paintLibraryGlyph(*painter, LibraryGlyph::moreHorizontal, glyph, ink);
  painter->restore();
}

bool BookmarkRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
  const QRect actions = actionsRect(index, option.rect);
  if (event->type() == QEvent::ToolTip && index.isValid() && actions.contains(event->pos())) {
    // Passing the button's rectangle makes the tip disappear once the mouse leaves the button.
    QToolTip::showText(event->globalPos(), design::plainToolTip(kActionsTip), view->viewport(), actions);
    return true;
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace varnel::pages
