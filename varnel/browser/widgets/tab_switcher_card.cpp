#include "varnel/browser/widgets/tab_switcher_card.h"

#include "varnel/browser/home/home_assets.h"
#include "varnel/browser/home/home_glyphs.h"
#include "varnel/browser/widgets/menu_glyphs.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/tab_switcher_rules.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace varnel::browser {

namespace {

const QColor kAccent(0xFF5748FF);
const QColor kPrivateBorder(0xFF7C4DFF);
constexpr int kHeaderHeight = 34;
constexpr int kLongPressMs = 500;

// The circle that shows whether the assistant may read the tab.
class SelectionMark : public QWidget {
 public:
  SelectionMark(bool selected, QWidget* parent) : QWidget(parent), selected_(selected) {
    setFixedSize(18, 18);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(selected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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

}  // namespace

TabSwitcherCard::TabSwitcherCard(BrowserTab tab, bool active, std::optional<bool> selectedForAi,
                                 TabSwitcherCardCallbacks callbacks, QWidget* parent)
    : QWidget(parent),
      tab_(std::move(tab)),
      active_(active),
      selectedForAi_(selectedForAi),
      callbacks_(std::move(callbacks)),
      longPress_(new QTimer(this)) {
  setObjectName(QStringLiteral("tab_") + tab_.tabId);
  setAccessibleName(TabSwitcherRules::cardTitle(tab_));
  setCursor(Qt::PointingHandCursor);
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, [this] {
    if (!pressedAt_ || dragged_) return;
    longPressed_ = true;
    showOptions(pressedAt_->toPoint());
  });
  if (selectedForAi_) {
    mark_ = new SelectionMark(*selectedForAi_, this);
    mark_->setObjectName(QStringLiteral("tab-selection-") + tab_.tabId);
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

void TabSwitcherCard::placeChildren() {
  mark_->move(static_cast<int>(std::lround(offset_)) + width() - mark_->width() - 8,
              (kHeaderHeight - mark_->height()) / 2);
}

void TabSwitcherCard::showOptions(const QPoint& at) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("tab-card-options"));
  menu->addAction(QStringLiteral("Duplicate Tab"), this, [this] {
    if (callbacks_.duplicate) callbacks_.duplicate();
  });
  QAction* close = menu->addAction(QStringLiteral("Close Tab"), this, [this] {
    if (callbacks_.close) callbacks_.close();
  });
  close->setObjectName(QStringLiteral("close-tab"));
  menu->popup(mapToGlobal(at));
}

void TabSwitcherCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressedAt_ = event->position();
  dragged_ = false;
  longPressed_ = false;
  longPress_->start();
}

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
  if (longPressed_) return;
  if (!dragged_) {
    if (rect().contains(event->position().toPoint()) && callbacks_.activate) callbacks_.activate();
    return;
  }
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
    const double x = offset_ > 0 ? 20 : width() - 48;
    design::paintBrowserSymbol(p, design::BrowserSymbol::close, QRectF(x, height() / 2.0 - 14, 28, 28),
                               QColor(0xFFE53935));
  }
  p.translate(offset_, 0);
  const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
  const bool accented = active_ || selectedForAi_.value_or(false);
  QColor border = onSurface;
  border.setAlphaF(0.14);
  double borderWidth = 1;
  if (tab_.isPrivate) {
    border = kPrivateBorder;
    borderWidth = 2;
  } else if (accented) {
    border = kAccent;
    borderWidth = 2;
  }
  p.setPen(QPen(border, borderWidth));
  p.setBrush(palette().color(QPalette::Base));
  p.drawRoundedRect(card, 16, 16);

  const QRectF glyph(12, (kHeaderHeight - 14) / 2.0, 14, 14);
  if (tab_.isPrivate) {
    design::paintChromeGlyph(p, design::ChromeGlyph::privateEye, glyph, onSurface);
  } else if (tab_.url.isEmpty()) {
    paintMenuGlyph(p, MenuGlyph::home, glyph, onSurface);
  } else {
    design::paintChromeGlyph(p, design::ChromeGlyph::globe, glyph, onSurface);
  }
  QFont titleFont = design::TextScale::font(this, 12, QFont::Bold);
  titleFont.setItalic(tab_.isPrivate);
  p.setFont(titleFont);
  p.setPen(onSurface);
  const QRectF titleBox(32, 0, width() - 32 - 36, kHeaderHeight);
  p.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(TabSwitcherRules::cardTitle(tab_), Qt::ElideRight,
                                        static_cast<int>(titleBox.width())));
  QColor divider = onSurface;
  divider.setAlphaF(0.1);
  p.setPen(QPen(divider, 1));
  p.drawLine(QPointF(card.left(), kHeaderHeight), QPointF(card.right(), kHeaderHeight));
  paintPreview(p, QRectF(card.left(), kHeaderHeight + 1, card.width(), card.bottom() - kHeaderHeight - 1));
}

void TabSwitcherCard::paintPreview(QPainter& p, const QRectF& box) {
  QPainterPath clip;
  clip.addRoundedRect(box.adjusted(0, -16, 0, 0), 16, 16);
  clip = clip.intersected([&box] {
    QPainterPath rectPath;
    rectPath.addRect(box);
    return rectPath;
  }());
  p.save();
  p.setClipPath(clip);
  const QColor onSurface = palette().color(QPalette::WindowText);
  if (tab_.url.isEmpty()) {
    const QImage wallpaper = HomeAssets::load(HomeAssets::kProductWallpaper, box.size().toSize());
    if (wallpaper.isNull()) {
      p.fillRect(box, QColor(0xFFEFF1F5));
    } else {
      p.drawImage(box.topLeft(), wallpaper);
    }
    QFont word = design::TextScale::font(this, 16, QFont::Black);
    word.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(word);
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(box.translated(0, 1), Qt::AlignCenter, QStringLiteral("VARNEL"));
    p.setPen(QColor(255, 255, 255, 230));
    p.drawText(box, Qt::AlignCenter, QStringLiteral("VARNEL"));
  } else {
    const QRectF glyph(box.center().x() - 14, box.center().y() - 30, 28, 28);
    design::paintChromeGlyph(p, tab_.isPrivate ? design::ChromeGlyph::privateEye : design::ChromeGlyph::globe,
                             glyph, onSurface);
    p.setFont(design::TextScale::font(this, 11.5, QFont::DemiBold));
    p.setPen(page_kit::muted(this));
    p.drawText(QRectF(box.left() + 10, glyph.bottom() + 6, box.width() - 20, 34),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, TabSwitcherRules::cardSubtitle(tab_));
  }
  p.restore();
}

}  // namespace varnel::browser
