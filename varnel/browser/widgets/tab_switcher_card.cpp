/*
 * Draws one tab's card in the switcher and turns mouse input into calls to three callbacks,
 * without changing any tab itself. A press starts a timer, and what follows decides its meaning:
 * holding still opens the options menu, moving sideways drags the card, and a plain release
 * activates the tab. The drag distance in offset_ is shared by input, animation and painting.
 * Whoever changes it must call both placeChildren() and update(), because the mark is a child
 * widget while the rest is painted. Frames and wallpapers come from the pixmap cache, so
 * repainting during a slide mostly copies.
 */
#include "varnel/browser/widgets/tab_switcher_card.h"

#include "varnel/browser/home/home_assets.h"
#include "varnel/browser/home/home_glyphs.h"
#include "varnel/browser/widgets/menu_glyphs.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/tab_switcher_rules.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace varnel::browser {

namespace {

const QColor kAccent(0xFF5748FF);
const QColor kPrivateBorder(0xFF7C4DFF);
// The mark's position, the header rule, the title box and the top of the preview are all derived
// from this height.
constexpr int kHeaderHeight = 34;
constexpr int kLongPressMs = 500;

// The circle that shows whether the assistant may read the tab.
class SelectionMark : public QWidget {
 public:
  // The state is fixed for the widget's life. When a pick changes, the grid sees a different look
  // and builds a new card with a new circle.
  SelectionMark(bool selected, QWidget* parent) : QWidget(parent), selected_(selected) {
    setFixedSize(18, 18);
    // Clicks fall through to the card, so pressing the circle picks the tab just as pressing the
    // rest of the card does.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset leaves room for the outer half of the 1.5 px outline, which would otherwise
    // be cut off at the widget's edge.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (selected_) {
      p.setPen(Qt::NoPen);
      p.setBrush(kAccent);
      p.drawEllipse(circle);
      design::paintChromeGlyph(p, design::ChromeGlyph::check, circle.adjusted(2, 2, -2, -2), Qt::white);
    } else {
      p.setPen(QPen(page_kit::muted(this), 1.5));
      p.drawEllipse(circle);
    }
  }

 private:
  bool selected_;
};

struct SwitcherCardBorder {
  QColor color;
  double width = 1;
};

QPixmap switcherCardCanvas(QSize size, double pixelRatio) {
  // The pixmap is sized in device pixels but painted in logical ones: 240x272 at a ratio of 1.5
  // allocates 360x408 and still takes coordinates up to 240x272.
  QPixmap canvas(size * pixelRatio);
  canvas.setDevicePixelRatio(pixelRatio);
  // A new pixmap holds undefined pixels, and the area outside the rounded corners has to stay
  // see-through.
  canvas.fill(Qt::transparent);
  return canvas;
}

// The card's surface, outline and header rule. Every card of a size and colours shares one, painted
// once: a large antialiased outline costs far more to fill than to copy.
QPixmap switcherCardFrame(QSize size, double pixelRatio, const SwitcherCardBorder& border, const QColor& base,
                          const QColor& divider) {
  // The key must name everything that affects the painting below. A value left out would let a
  // card receive a frame painted for other colours or another size.
  const QString key = QStringLiteral("tab-switcher-card:%1x%2@%3:%4/%5:%6:%7")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(pixelRatio)
                          .arg(border.color.name(QColor::HexArgb))
                          .arg(border.width)
                          .arg(base.name(QColor::HexArgb), divider.name(QColor::HexArgb));
  QPixmap frame;
  if (QPixmapCache::find(key, &frame)) return frame;
  frame = switcherCardCanvas(size, pixelRatio);
  QPainter p(&frame);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(1, 1, -1, -1);
  p.setPen(QPen(border.color, border.width));
  p.setBrush(base);
  p.drawRoundedRect(card, 16, 16);
  p.setPen(QPen(divider, 1));
  p.drawLine(QPointF(card.left(), kHeaderHeight), QPointF(card.right(), kHeaderHeight));
  // Painting has to end before the pixmap is handed to the cache and returned, since both share
  // its data.
  p.end();
  QPixmapCache::insert(key, frame);
  return frame;
}

// The home wallpaper cut to a card's preview, its lower corners rounded; painted once for each size.
QPixmap switcherCardWallpaper(QSize size, double pixelRatio) {
  const QString key =
      QStringLiteral("tab-switcher-wallpaper:%1x%2@%3").arg(size.width()).arg(size.height()).arg(pixelRatio);
  QPixmap preview;
  if (QPixmapCache::find(key, &preview)) return preview;
  preview = switcherCardCanvas(size, pixelRatio);
  const QRectF box(QPointF(0, 0), QSizeF(size));
  QPainterPath clip;
  // The rounded shape starts 16 px above the box, so its upper corners fall outside and the
  // intersection keeps a straight top edge with rounded lower corners.
  clip.addRoundedRect(box.adjusted(0, -16, 0, 0), 16, 16);
  QPainterPath boxPath;
  boxPath.addRect(box);
  QPainter p(&preview);
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipPath(clip.intersected(boxPath));
  const QImage wallpaper = HomeAssets::load(HomeAssets::kProductWallpaper, size);
  if (wallpaper.isNull()) {
    p.fillRect(box, QColor(0xFFEFF1F5));
  } else {
    p.drawImage(QPointF(0, 0), wallpaper);
  }
  p.end();
  QPixmapCache::insert(key, preview);
  return preview;
}

}  // namespace

TabSwitcherCard::TabSwitcherCard(TabSwitcherCardLook look, TabSwitcherCardCallbacks callbacks,
                                 QWidget* parent)
    : QWidget(parent),
      look_(std::move(look)),
      callbacks_(std::move(callbacks)),
      longPress_(new QTimer(this)) {
  setObjectName(QStringLiteral("tab_") + look_.tab.tabId);
  setAccessibleName(TabSwitcherRules::cardTitle(look_.tab));
  setCursor(Qt::PointingHandCursor);
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, [this] {
    // The timer counts as a long press only while the button is still down and the card has not
    // been dragged.
    if (!pressedAt_ || dragged_) return;
    longPressed_ = true;
    showOptions(pressedAt_->toPoint());
  });
  // What matters here is whether the optional holds a value, not what the value is: false still
  // means the user is picking tabs and gives an empty circle instead of the close button.
  if (look_.selectedForAi) {
    mark_ = new SelectionMark(*look_.selectedForAi, this);
    mark_->setObjectName(QStringLiteral("tab-selection-") + look_.tab.tabId);
  } else {
    auto* close = new design::IconButton(
        [](QPainter& p, const QRectF& box, const QColor& color) {
          design::paintBrowserSymbol(p, design::BrowserSymbol::close, box, color);
        },
        QStringLiteral("Close tab"), QSize(22, 22), this);
    close->setObjectName(QStringLiteral("tab-card-close"));
    close->setGlyphSize(15);
    connect(close, &QAbstractButton::clicked, this, [this] {
      if (callbacks_.close) callbacks_.close();
    });
    mark_ = close;
  }
  placeChildren();
}

void TabSwitcherCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
}

// Keeps the mark 8 px from the card's right edge, centred in the header and shifted with the drag.
// For a 240 px card the 18 px circle sits at x 240 - 18 - 8 = 214 and y (34 - 18) / 2 = 8; dragged
// by -30 it moves to x 184.
void TabSwitcherCard::placeChildren() {
  mark_->move(static_cast<int>(std::lround(offset_)) + width() - mark_->width() - 8,
              (kHeaderHeight - mark_->height()) / 2);
}

// The point is in the card's own coordinates, as both the long press and the context menu event
// supply it. The menu deletes itself on closing, so each call builds a new one.
void TabSwitcherCard::showOptions(const QPoint& at) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("tab-card-options"));
  design::applyMenuLook(menu, this);
  menu->addAction(QStringLiteral("Duplicate Tab"), this, [this] {
    if (callbacks_.duplicate) callbacks_.duplicate();
  });
  QAction* close = menu->addAction(QStringLiteral("Close Tab"), this, [this] {
    if (callbacks_.close) callbacks_.close();
  });
  close->setObjectName(QStringLiteral("close-tab"));
  design::popUpAt(menu, this, at);
}

void TabSwitcherCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A set pressedAt_ means a left press is in progress; the move, release and timer handlers do
  // nothing without it.
  pressedAt_ = event->position();
  dragged_ = false;
  longPressed_ = false;
  longPress_->start();
}

// The 8 px threshold applies until the drag begins, after which the card follows the pointer even
// back through zero. Pressed at x 100, a move to 105 is ignored, 110 gives an offset of 10, and a
// return to 103 gives 3. The widget itself stays put, so positions remain comparable with the
// press.
void TabSwitcherCard::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedAt_) return;
  const double dx = event->position().x() - pressedAt_->x();
  if (!dragged_ && std::abs(dx) < 8) return;
  dragged_ = true;
  longPress_->stop();
  offset_ = dx;
  placeChildren();
  update();
}

void TabSwitcherCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressedAt_) return;
  pressedAt_.reset();
  longPress_->stop();
  // The long press has already opened the menu, so this release must not activate the tab as well.
  if (longPressed_) return;
  if (!dragged_) {
    if (rect().contains(event->position().toPoint()) && callbacks_.activate) callbacks_.activate();
    return;
  }
  // On a 240 px card the limit is 52.8 px: a drag of 53 px slides the card fully out on the side
  // it was heading for and then closes the tab, while 52 px slides it back to rest.
  if (TabSwitcherRules::swipeCloses(offset_, width())) {
    const double away = offset_ > 0 ? width() : -width();
    settle(away, 140, [this] {
      if (callbacks_.close) callbacks_.close();
    });
  } else {
    settle(0, 140, {});
  }
}

void TabSwitcherCard::contextMenuEvent(QContextMenuEvent* event) { showOptions(event->pos()); }

// Animates offset_ from its present value to the target and runs `then` once the end is reached.
// Stopping a slide midway emits no finished signal, so a replaced slide never runs its own
// follow-up.
void TabSwitcherCard::settle(double target, int durationMs, std::function<void()> then) {
  if (slide_) slide_->stop();
  auto* slide = new QVariantAnimation(this);
  slide_ = slide;
  slide->setDuration(durationMs);
  slide->setStartValue(offset_);
  slide->setEndValue(target);
  connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    offset_ = value.toDouble();
    placeChildren();
    update();
  });
  connect(slide, &QVariantAnimation::finished, this, [then = std::move(then)] {
    if (then) then();
  });
  // The animation deletes itself when it stops, which is why slide_ is a QPointer: it turns null
  // instead of dangling.
  slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void TabSwitcherCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor onSurface = palette().color(QPalette::WindowText);
  if (std::abs(offset_) > 0.5) {
    // What the card uncovers as it moves: the close it is heading for.
    QColor wash(0xFFE53935);
    wash.setAlphaF(0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(wash);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    // The symbol goes on the side being uncovered: the left when the card moves right, otherwise
    // the right, with a 20 px margin either way (48 = 28 + 20).
    const double x = offset_ > 0 ? 20 : width() - 48;
    design::paintBrowserSymbol(p, design::BrowserSymbol::close, QRectF(x, height() / 2.0 - 14, 28, 28),
                               QColor(0xFFE53935));
  }
  // From here on everything painted moves with the card; the wash above had to come first to stay
  // in place beneath it.
  p.translate(offset_, 0);
  QColor border = onSurface;
  border.setAlphaF(0.14);
  double borderWidth = 1;
  // Privacy outranks the other states, so a private tab keeps its own border colour even when it
  // is active or picked.
  if (look_.tab.isPrivate) {
    border = kPrivateBorder;
    borderWidth = 2;
  } else if (look_.active || look_.selectedForAi.value_or(false)) {
    border = kAccent;
    borderWidth = 2;
  }
  QColor divider = onSurface;
  divider.setAlphaF(0.1);
  p.drawPixmap(QPointF(0, 0), switcherCardFrame(size(), devicePixelRatioF(), {border, borderWidth},
                                                palette().color(QPalette::Base), divider));

  const QRectF glyph(12, (kHeaderHeight - 14) / 2.0, 14, 14);
  if (look_.tab.isPrivate) {
    design::paintChromeGlyph(p, design::ChromeGlyph::privateEye, glyph, onSurface);
  } else if (look_.tab.url.isEmpty()) {
    paintMenuGlyph(p, MenuGlyph::home, glyph, onSurface);
  } else {
    design::paintChromeGlyph(p, design::ChromeGlyph::globe, glyph, onSurface);
  }
  QFont titleFont = design::TextScale::font(this, 12, QFont::Bold);
  titleFont.setItalic(look_.tab.isPrivate);
  p.setFont(titleFont);
  p.setPen(onSurface);
  // The title starts 6 px after the glyph, which ends at 26, and leaves 36 px on the right for the
  // mark. A 240 px card gives it 172 px before it is elided.
  const QRectF titleBox(32, 0, width() - 32 - 36, kHeaderHeight);
  p.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(TabSwitcherRules::cardTitle(look_.tab), Qt::ElideRight,
                                        static_cast<int>(titleBox.width())));
  // The preview starts just below the header rule and stops 1 px short of the sides and bottom, so
  // the outline stays visible. A 240x272 card gives a 238x236 box at (1, 35).
  paintPreview(p, QRect(1, kHeaderHeight + 1, width() - 2, height() - kHeaderHeight - 2));
}

void TabSwitcherCard::paintPreview(QPainter& p, const QRect& box) {
  const QColor onSurface = palette().color(QPalette::WindowText);
  // An empty address means the home page, and this is checked before privacy: a private tab
  // without an address gets the wallpaper too, and its border, header glyph and italic title tell
  // it apart.
  if (look_.tab.url.isEmpty()) {
    p.drawPixmap(box.topLeft(), switcherCardWallpaper(box.size(), devicePixelRatioF()));
    QFont word = design::TextScale::font(this, 16, QFont::Black);
    word.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(word);
    // A faint dark copy 1 px lower keeps the white word readable on bright parts of the wallpaper.
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(QRectF(box).translated(0, 1), Qt::AlignCenter, QStringLiteral("VARNEL"));
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(QRectF(box), Qt::AlignCenter, QStringLiteral("VARNEL"));
  } else {
    // Glyph and text are balanced around the middle: the glyph ends 2 px above the centre and the
    // text begins 4 px below it.
    const QRectF glyph(QRectF(box).center().x() - 14, QRectF(box).center().y() - 30, 28, 28);
    design::paintChromeGlyph(
        p, look_.tab.isPrivate ? design::ChromeGlyph::privateEye : design::ChromeGlyph::globe, glyph,
        onSurface);
    p.setFont(design::TextScale::font(this, 11.5, QFont::DemiBold));
    p.setPen(page_kit::muted(this));
    p.drawText(QRectF(box.left() + 10, glyph.bottom() + 6, box.width() - 20, 34),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, TabSwitcherRules::cardSubtitle(look_.tab));
  }
}

}  // namespace varnel::browser
