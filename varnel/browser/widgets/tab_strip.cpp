/*
 * Draws the row of browser tabs and turns mouse input on it into callbacks. The strip keeps one
 * tile per item, reused by position, and setItems refreshes them, lays everything out and, when
 * the active index or the number of tabs changed, scrolls the active tile into view. Tiles hand
 * clicks and drags back to the strip with their index; nothing is reordered or removed here until
 * the owner answers with a new list. Tile width and scroll offset are tied together:
 * TabStripLayout computes both, and offsets settle on multiples of the rounded width. Once the
 * window frame becomes available, the strip also gains drag regions and caption buttons, for good.
 */
#include "varnel/browser/widgets/tab_strip.h"

#include "varnel/browser/browser_state.h"
#include "varnel/browser/widgets/page_question_bar.h"
#include "varnel/browser/widgets/tab_strip_layout.h"
#include "varnel/browser/widgets/window_caption_buttons.h"
#include "varnel/browser/widgets/window_caption_glyph.h"
#include "varnel/browser/widgets/window_drag_region.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/icons/product_logo.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/motion.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/progress_ring.h"
#include "varnel_design/kit/shown_address.h"
#include "varnel_design/kit/text_scale.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace varnel::browser {
namespace {

// Lightness runs from 0 to 255, so 128 splits the range in half.
bool isDark(const QWidget* widget) { return widget->palette().color(QPalette::Window).lightness() < 128; }

QColor privateTint(const QWidget* widget) { return isDark(widget) ? QColor(0xFF241C3D) : QColor(0xFFF3EDFF); }
QColor privateInk(const QWidget* widget) { return isDark(widget) ? QColor(0xFFC4B5FD) : QColor(0xFF6D28D9); }

const QString kAskingNote = QStringLiteral("Asking a question");

}  // namespace

// The close button is built in the body, which is why close_ starts out null; its name and tooltip
// wait for setItem, since they contain the label.
TabTile::TabTile(VarnelTabBar* bar, QWidget* parent)
    : QWidget(parent), bar_(bar), ring_(new design::ProgressRing(16, 2, this)), close_(nullptr) {
  auto* closeButton = new design::IconButton(
      [](QPainter& p, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(p, design::BrowserSymbol::close, box, color);
      },
      QString(), {28, 28}, this);
  closeButton->setGlyphSize(12);
  closeButton->setObjectName(QStringLiteral("tab-close"));
  connect(closeButton, &QAbstractButton::clicked, this, [this] {
    // Reads index_ at the time of the click, so this one connection stays right when setItem gives
    // the tile another position.
    if (bar_->callbacks_.close) bar_->callbacks_.close(index_);
  });
  close_ = closeButton;
  setAccessibleDescription(QStringLiteral("tab"));
}

// A page reports many events while it loads, each a new strip for the page to hand on; a tile whose tab
// shows the same as before is not drawn again.
void TabTile::setItem(const TabItem& item, qsizetype index, bool active) {
  // given_ lets the first item through even if it equals the default one at index 0. markColor()
  // reads the old item_, which is sound here because it is reached only when both items are equal;
  // the comparison then catches a palette change that the item itself would not show.
  if (given_ && item == item_ && index == index_ && active == active_ && markColor() == mark_) return;
  given_ = true;
  item_ = item;
  index_ = index;
  active_ = active;
  label_ = TabStripLayout::tileLabel(item.title, item.url, item.isPrivate);
  setObjectName(QStringLiteral("tab-") + item.id);
  QString tooltip =
      TabStripLayout::tileTooltip(label_, item.url, item.isPrivate, design::drawableIn(QToolTip::font()));
  if (item.asking) tooltip += u'\n' + kAskingNote;
  setToolTip(design::plainToolTip(tooltip));
  setAccessibleName(item.asking ? label_ + QStringLiteral(", ") + kAskingNote.toLower() : label_);
  close_->setToolTip(design::plainToolTip(QStringLiteral("Close ") + label_));
  close_->setAccessibleName(QStringLiteral("Close ") + label_);
  // The ring and the question badge share one place, so a tab that is both loading and asking
  // shows the badge alone.
  ring_->setVisible(item.loading && !item.asking);
  // Must follow the assignment of item_, since markColor() depends on its isPrivate.
  mark_ = markColor();
  static_cast<design::ProgressRing*>(ring_)->setColor(mark_);
  update();
}

QColor TabTile::markColor() const {
  return item_.isPrivate ? privateInk(this) : palette().color(QPalette::WindowText);
}

// Paints the body, the mark and the label, and also places the ring and the close button, because
// their positions derive from the same body rectangle, which changes with framed_ and active_.
void TabTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The active tab reaches the strip's bottom edge in the toolbar's colour, so that the two read as one.
  const QRectF body =
      QRectF(rect()).adjusted(2, bar_->framed_ ? 6 : 4, -2, bar_->framed_ || active_ ? 0 : -2);
  // Left empty for an ordinary inactive tab, so the strip's own colour shows through. Private wins
  // over active.
  std::optional<QColor> fill;
  if (item_.isPrivate)
    fill = privateTint(this);
  else if (active_)
    fill = palette().color(QPalette::Window);
  // A dragged tile needs a fill of its own, or the tiles it passes over would show through it.
  if (dragging_) fill = fill.value_or(palette().color(QPalette::Base));
  if (fill) {
    // One shape, rounded at the top only: the two parts overlap, which the even-odd rule would leave
    // unpainted.
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    const double radius = bar_->framed_ ? 10 : 7;
    shape.addRoundedRect(body, radius, radius);
    // The added lower half squares off the bottom corners. An unframed, inactive tile that has a
    // fill, being private or dragged, skips this and stays rounded all round.
    if (bar_->framed_ || active_) shape.addRect(body.adjusted(0, body.height() / 2, 0, 0));
    painter.fillPath(shape.simplified(), *fill);
  }
  const QColor ink = markColor();
  // Half the ring's 16 pixels and half the button's 28 are taken off to centre them. For a tile
  // 232 wide the body spans 2 to 230: the mark takes 12 to 28, the label 37 to 194 and the close
  // button 198 to 226.
  ring_->move(static_cast<int>(body.left()) + 10, static_cast<int>(body.center().y()) - 8);
  close_->move(static_cast<int>(body.right()) - 32, static_cast<int>(body.center().y()) - 14);
  const QRectF mark(body.left() + 10, body.center().y() - 8, 16, 16);
  if (item_.asking) {
    paintQuestionBadge(painter, mark, palette().color(QPalette::Highlight),
                       palette().color(QPalette::HighlightedText));
  } else if (!item_.loading) {
    if (item_.isPrivate)
      design::paintChromeGlyph(painter, design::ChromeGlyph::privateEye, mark, ink);
    else if (BrowserState::isHome(item_.url))
      design::paintChromeGlyph(painter, design::ChromeGlyph::compass, mark, ink);
    else
      design::paintChromeGlyph(painter, design::ChromeGlyph::globe, mark, ink);
  }
  const QFont font = design::TextScale::font(this, 12, active_ ? QFont::DemiBold : QFont::Normal);
  painter.setFont(font);
  painter.setPen(ink);
  // The width is held at zero for a tile too narrow for both mark and close button, where the
  // difference would turn negative.
  const QRectF text(mark.right() + 9, body.top(), std::max(0.0, body.right() - 36 - (mark.right() + 9)),
                    body.height());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font).elidedText(label_, Qt::ElideRight, static_cast<int>(text.width())));
}

void TabTile::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    if (bar_->callbacks_.close) bar_->callbacks_.close(index_);
    event->accept();
    return;
  }
  // Screen coordinates, because a dragged tile moves under the pointer and positions relative to
  // the tile would shift with it.
  if (event->button() == Qt::LeftButton) pressX_ = static_cast<int>(event->globalPosition().x());
}

// dx is the whole distance since the press, not a step since the last move. Once the drag distance
// is reached the drag stays on, even if the pointer comes back to where it began.
void TabTile::mouseMoveEvent(QMouseEvent* event) {
  if (!pressX_) return;
  const int dx = static_cast<int>(event->globalPosition().x()) - *pressX_;
  if (!dragging_ && std::abs(dx) >= QApplication::startDragDistance()) {
    dragging_ = true;
    raise();
  }
  if (dragging_) bar_->dragMoved(this, dx);
}

void TabTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressX_) return;
  const int dx = static_cast<int>(event->globalPosition().x()) - *pressX_;
  pressX_.reset();
  if (dragging_) {
    // Cleared before dragEnded, whose layoutTiles skips a tile that is still being dragged and
    // would leave this one where it was dropped.
    dragging_ = false;
    bar_->dragEnded(this, dx);
    return;
  }
  // Selection waits for the release, so a press can still become a drag, and a release outside the
  // tile does nothing.
  if (rect().contains(event->position().toPoint()) && bar_->callbacks_.select)
    bar_->callbacks_.select(index_);
}

VarnelTabBar::VarnelTabBar(TabStripCallbacks callbacks, app::WindowFrameController* frame, QWidget* parent)
    : QWidget(parent),
      callbacks_(std::move(callbacks)),
      frame_(frame),
      scroll_(new QScrollArea(this)),
      track_(new QWidget),
      reveal_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("browser-tab-strip"));
  setFixedHeight(36);
  scroll_->setObjectName(QStringLiteral("tab-strip-list"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes ownership of the track here, which was created without a parent.
  scroll_->setWidget(track_);
  // The track keeps the size layoutTiles gives it; a resizable one would be stretched to the
  // viewport by the scroll area.
  scroll_->setWidgetResizable(false);
  // Comes after setWidget, which switches the fill on. Without it the caption colour painted by
  // the strip would be covered.
  track_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->viewport()->installEventFilter(this);

  newTab_ = new design::IconButton(
      [](QPainter& p, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(p, design::BrowserSymbol::plus, box, color);
      },
      QStringLiteral("New tab (Ctrl+T)"), {kButtonSize, kButtonSize}, this);
  newTab_->setObjectName(QStringLiteral("tab-strip-new-tab"));
  newTab_->setGlyphSize(16);
  connect(newTab_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.newTab) callbacks_.newTab();
  });
  search_ = new design::IconButton(
      [](QPainter& p, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(p, design::BrowserSymbol::chevron, box, color);
      },
      QStringLiteral("Search tabs"), {kButtonSize, kButtonSize}, this);
  search_->setObjectName(QStringLiteral("tab-strip-search-tabs"));
  search_->setGlyphSize(16);
  connect(search_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.openSwitcher) callbacks_.openSwitcher();
  });

  reveal_->setDuration(design::motion::kMediumMs);
  reveal_->setEasingCurve(design::motion::enterCurve());
  connect(reveal_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { scroll_->horizontalScrollBar()->setValue(value.toInt()); });

  // The frame only ever turns on, once the host has answered; the strip follows when it does.
  if (frame_) frameSubscription_ = frame_->listen([this] { updateFramed(); });
  // Covers a frame that is already available at this point.
  updateFramed();
}

// Runs its body at most once: framed_ is never set back, so the caption parts are not created
// twice.
void VarnelTabBar::updateFramed() {
  if (framed_ || !frame_ || !frame_->available()) return;
  logoDrag_ = new WindowDragRegion(frame_, app::WindowHeader::browser, this);
  logoDrag_->setObjectName(QStringLiteral("tab-strip-logo-drag"));
  emptyDrag_ = new WindowDragRegion(frame_, app::WindowHeader::browser, this);
  emptyDrag_->setObjectName(QStringLiteral("tab-strip-drag"));
  captionButtons_ = new WindowCaptionButtons(frame_, app::WindowHeader::browser, this);
  for (QWidget* part : {static_cast<QWidget*>(logoDrag_), static_cast<QWidget*>(emptyDrag_),
                        static_cast<QWidget*>(captionButtons_)}) {
    // Children added to a parent that is already on screen stay hidden until shown.
    part->show();
  }
  // The parts exist before the strip counts as framed: the resize below lays them out.
  framed_ = true;
  setFixedHeight(kFramedHeight);
  // The tiles' insets and corner radius depend on framed_, and a resize alone need not repaint
  // them all.
  for (TabTile* tile : tiles_) tile->update();
  layoutChildren();
}

// Whether to reveal is decided before the members are overwritten. A change of title or loading
// state alone does not scroll, so a user who has moved the list away from the active tab is not
// pulled back by page events.
void VarnelTabBar::setItems(const QList<TabItem>& items, qsizetype activeIndex) {
  const bool planReveal = !hasItems_ || activeIndex != active_ || items.size() != items_.size();
  hasItems_ = true;
  items_ = items;
  active_ = activeIndex;
  while (tiles_.size() > items_.size()) delete tiles_.takeLast();
  while (tiles_.size() < items_.size()) {
    auto* tile = new TabTile(this, track_);
    tile->show();
    tiles_.append(tile);
  }
  for (qsizetype i = 0; i < items_.size(); ++i) tiles_[i]->setItem(items_[i], i, i == active_);
  layoutChildren();
  // Deferred to the event loop so that it works with the finished layout; with this as context, it
  // is dropped if the strip is destroyed first.
  if (planReveal) QTimer::singleShot(0, this, &VarnelTabBar::revealActive);
}

TabTile* VarnelTabBar::tile(qsizetype index) const {
  return index >= 0 && index < tiles_.size() ? tiles_[index] : nullptr;
}

int VarnelTabBar::scrollOffset() const { return scroll_->horizontalScrollBar()->value(); }

void VarnelTabBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
  // A narrower window must not push the active tab out of sight.
  QTimer::singleShot(0, this, &VarnelTabBar::revealActive);
}

bool VarnelTabBar::eventFilter(QObject* watched, QEvent* event) {
  // The list has no scroll bar: the wheel, either way, moves it sideways, a whole tile a notch.
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
    // Takes the stronger axis and adds it to what is left over. Division truncates towards zero,
    // so the remainder keeps its sign: 150 gives one notch and leaves 30, -150 gives minus one and
    // leaves -30. Four small turns of 30 make one notch.
    wheelRest_ += std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    const int notches = wheelRest_ / kWheelNotch;
    wheelRest_ -= notches * kWheelNotch;
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // A running reveal would overwrite the wheel's offset at its next step.
    reveal_->stop();
    const double target = bar->value() - notches * std::lround(tabWidth_);
    bar->setValue(
        static_cast<int>(TabStripLayout::restingOffset(target, std::lround(tabWidth_), bar->maximum())));
    // Consumed here, or the scroll area would scroll by its own step as well.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Left to right: the logo, the tab area, then the switcher button and either the caption buttons
// (framed) or a small gap. Unframed, the new-tab button stands before the switcher button and the
// list fills the tab area; framed, the list is only as wide as its tabs, the new-tab button follows
// the last tab and the rest of the area drags the window. With more tabs than fit, the list is as wide
// as the whole tiles it shows.
void VarnelTabBar::layoutChildren() {
  const int h = height();
  const int logoSlot = kLogoSize + 2 * logoMargin();
  // The right edge of the space still free; each part placed from the right moves it inwards.
  int right = width();
  if (framed_) {
    const int buttons = captionButtons_->sizeHint().width();
    right -= buttons;
    captionButtons_->setGeometry(right, 0, buttons, h);
  } else {
    right -= 6;
  }
  right -= kButtonSize;
  search_->setGeometry(right, (h - kButtonSize) / 2, kButtonSize, kButtonSize);
  if (!framed_) {
    right -= kButtonSize;
    newTab_->setGeometry(right, (h - kButtonSize) / 2, kButtonSize, kButtonSize);
  }
  // For example, unframed and 1000 wide: 1000 - 6 - 32 - 32 leaves 930, less the logo slot of 38
  // gives an area of 892. Ten tabs would get 89 each, below the least width of 132, so six are
  // shown at 148 and the list is 888 wide.
  const int area = std::max(0, right - logoSlot);
  // The tile at the list's left edge stays there when the tiles change width.
  const long firstTile =
      std::lround(scrollOffset() / std::max(1.0, static_cast<double>(std::lround(tabWidth_))));
  // The first tile had to be worked out before this, from the old width that the current offset
  // belongs to.
  tabWidth_ = TabStripLayout::tabWidth(area, items_.size(), framed_);
  const int listWidth =
      static_cast<int>(TabStripLayout::listWidth(area, items_.size(), std::lround(tabWidth_), framed_));
  scroll_->setGeometry(logoSlot, 0, listWidth, h);
  if (framed_) {
    logoDrag_->setGeometry(0, 0, logoSlot, h);
    const int slot = logoSlot + listWidth;
    newTab_->setGeometry(slot + (kNewTabSlot - kButtonSize) / 2, (h - kButtonSize) / 2, kButtonSize,
                         kButtonSize);
    // The list leaves 88 pixels of the area free when there is that much, so after the 40 of the
    // new-tab slot at least 48 remain for dragging the window.
    emptyDrag_->setGeometry(slot + kNewTabSlot, 0, std::max(0, right - slot - kNewTabSlot), h);
  }
  // Needs the list's geometry set above, as it reads scroll_->width(), and must come before
  // maxOffset, as it sizes the track.
  layoutTiles();
  const int width = static_cast<int>(std::lround(tabWidth_));
  const int maxOffset = std::max(0, track_->width() - listWidth);
  // The list takes the track's new size only once the track is shown: a strip laid out while hidden would
  // otherwise keep its old range and cut the offset to it, between two tiles of the new width.
  QScrollBar* bar = scroll_->horizontalScrollBar();
  bar->setRange(0, maxOffset);
  // Resting on tile 2 at width 178 means offset 356; at width 148 the same tile starts at 296,
  // which becomes the new offset unless the range ends sooner.
  bar->setValue(static_cast<int>(
      TabStripLayout::restingOffset(static_cast<double>(firstTile) * width, width, maxOffset)));
}

void VarnelTabBar::layoutTiles() {
  const int width = static_cast<int>(std::lround(tabWidth_));
  track_->resize(static_cast<int>(TabStripLayout::trackWidth(items_.size(), width, scroll_->width())),
                 height());
  for (qsizetype i = 0; i < tiles_.size(); ++i) {
    // A tile in mid-drag follows the pointer, and a layout in the meantime must not snap it back.
    if (tiles_[i]->dragging()) continue;
    tiles_[i]->setGeometry(static_cast<int>(i * width), 0, width, height());
  }
}

// Scrolls no further than needed. With tiles of 148 in a viewport of 888 at offset 0, tile 7 ends
// at 1184, so the target is 296 and tiles 2 to 7 are in view. A hidden strip or a negative active
// index is left alone.
void VarnelTabBar::revealActive() {
  if (!isVisible() || active_ < 0) return;
  QScrollBar* bar = scroll_->horizontalScrollBar();
  const double target = TabStripLayout::revealOffset(active_, std::lround(tabWidth_), bar->value(),
                                                     scroll_->viewport()->width(), bar->maximum());
  // A reveal still running heads for a tab that is no longer the active one.
  reveal_->stop();
  if (static_cast<int>(target) == bar->value()) return;
  reveal_->setStartValue(bar->value());
  reveal_->setEndValue(static_cast<int>(std::lround(target)));
  reveal_->start();
}

// Measures from the tile's own slot, which holds because tiles_ keeps its order during the drag,
// and keeps the tile within the track.
void VarnelTabBar::dragMoved(TabTile* tile, int dx) {
  const qsizetype from = tiles_.indexOf(tile);
  const int width = static_cast<int>(std::lround(tabWidth_));
  const int left = std::clamp(static_cast<int>(from * width) + dx, 0, std::max(0, track_->width() - width));
  tile->move(left, 0);
}

void VarnelTabBar::dragEnded(TabTile* tile, int dx) {
  const qsizetype from = tiles_.indexOf(tile);
  const double width = std::lround(tabWidth_);
  // The tile's centre decides the drop. At width 148, tile 0 dragged by 300 has its centre at 374,
  // which is slot 2, and so lands in gap 3, just after tile 2.
  const double centre = static_cast<double>(from) * width + dx + width / 2;
  const qsizetype gap = TabStripLayout::dropGap(from, centre, width, items_.size());
  // Puts the dropped tile back in its old slot too; the new order appears when the owner calls
  // setItems.
  layoutTiles();
  // The gaps on either side of the tile's own place, from and from + 1, both mean no move.
  if (gap != from && gap != from + 1 && callbacks_.reorder) callbacks_.reorder(from, gap);
}

void VarnelTabBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool dark = isDarkPalette(palette());
  painter.fillRect(rect(), windowCaptionColor(dark));
  const QRectF logo(logoMargin(), (height() - kLogoSize) / 2.0, kLogoSize, kLogoSize);
  design::paintProductLogo(painter, logo, palette().color(QPalette::Highlight),
                           palette().color(QPalette::HighlightedText));
}

}  // namespace varnel::browser
