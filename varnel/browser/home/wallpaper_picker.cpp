/*
 * Shows the wallpapers as a scrolling two-column grid of picture tiles and marks the current one.
 * A press does not touch the tiles: it hands the id to the wallpaper setting, and the setting's
 * listener calls showSelection(), which updates every tile. A choice made elsewhere therefore
 * shows up here the same way. Each tile loads its picture once, when it is built, and paints
 * itself from that.
 */
#include "varnel/browser/home/wallpaper_picker.h"

#include "foundation/async/spawn.h"
#include "foundation/provider_container.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/home/home_glyphs.h"
#include "varnel/browser/home/home_look.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

const QColor kAccent(0xFF5748FF);

}  // namespace

// The loader is used only during construction. The requested 540 by 400 is twice the size hint,
// and a null image from it makes the tile show the placeholder.
WallpaperTile::WallpaperTile(WallpaperOption option, const HomeAssetLoader& assets, QWidget* parent)
    : QAbstractButton(parent), option_(std::move(option)) {
  setObjectName(QStringLiteral("wallpaper-") + option_.id);
  setAccessibleName(option_.name);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  // 120 / 1.35 is 88.9, hence 89; the height holds until the first resize fixes it from the width.
  setMinimumSize(120, 89);
  if (!option_.assetPath.isEmpty()) {
    picture_ = assets(option_.assetPath, QSize(540, 400));
  }
}

void WallpaperTile::setSelected(bool selected) {
  if (selected != selected_) {
    selected_ = selected;
    update();
  }
}

void WallpaperTile::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  // Fixing the height causes another resize, but it settles at once because the height depends on
  // the width alone: 300 px wide always gives 222.
  setFixedHeight(heightForWidth(width()));
}

// Paints from back to front: the background, the shade and the name inside the rounded clip, then
// the border and badge without it.
void WallpaperTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The 3 px margin gives the selection glow room outside the picture.
  const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
  QPainterPath shape;
  shape.addRoundedRect(box, 16, 16);
  painter.save();
  painter.setClipPath(shape);
  const bool dark = homeIsDark(this);
  // Tested before the picture, because the plain option has a null picture as well and would
  // otherwise get the broken-picture glyph.
  if (option_.assetPath.isEmpty()) {
    painter.fillRect(box, dark ? QColor(0xFF141416) : QColor(0xFFFEFEFE));
  } else if (picture_.isNull()) {
    painter.fillRect(box, dark ? QColor(0xFF26262B) : QColor(0xFFECEAF6));
    const double glyph = 30;
    paintHomeGlyph(painter, HomeGlyph::brokenPicture,
                   QRectF(box.center().x() - glyph / 2, box.center().y() - glyph / 2 - 10, glyph, glyph),
                   dark ? QColor(0xFF8D8D96) : QColor(0xFF8A8798));
  } else {
    // Covers the box and keeps the proportions: a 540 by 400 picture in a 264 by 194 box becomes
    // 264 by 195.6, and the clip cuts off the 0.8 px above and below.
    const QSizeF scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                             scaled.width(), scaled.height()),
                      picture_);
  }
  // Starts 45% of the way down. The gradient repeats its first, transparent colour above that, so
  // filling the whole box leaves the upper part unchanged.
  QLinearGradient shade(box.left(), box.top() + box.height() * 0.45, box.left(), box.bottom());
  shade.setColorAt(0, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 0, 170));
  painter.fillRect(box, shade);
  const QFont bold = design::TextScale::font(this, 14, QFont::Bold);
  painter.setFont(bold);
  painter.setPen(Qt::white);
  const QRectF nameBox(box.left() + 12, box.bottom() - 34, box.width() - 24, 24);
  painter.drawText(
      nameBox, Qt::AlignLeft | Qt::AlignVCenter,
      QFontMetrics(bold).elidedText(option_.name, Qt::ElideRight, static_cast<int>(nameBox.width())));
  // Drops the clip, which would cut away the outer part of the glow and the outer half of the
  // border.
  painter.restore();

  painter.setBrush(Qt::NoBrush);
  if (selected_) {
    QColor glow = kAccent;
    glow.setAlpha(60);
    painter.setPen(QPen(glow, 6));
    // One pixel further out with a radius of 17 instead of 16, so the glow's corners run parallel
    // to the border's.
    painter.drawRoundedRect(box.adjusted(-1, -1, 1, 1), 17, 17);
    painter.setPen(QPen(kAccent, 2.5));
    painter.drawRoundedRect(box, 16, 16);
    const QRectF badge(box.right() - 30, box.top() + 8, 22, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kAccent);
    painter.drawEllipse(badge);
    design::paintChromeGlyph(painter, design::ChromeGlyph::check, badge.adjusted(3, 3, -3, -3), Qt::white);
  } else {
    painter.setPen(QPen(dark ? QColor(0xFF34343B) : QColor(0xFFDADAE2), 1));
    painter.drawRoundedRect(box, 16, 16);
  }
}

WallpaperPicker::WallpaperPicker(foundation::ProviderContainer& container, HomeAssetLoader assets,
                                 QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("wallpaper-picker"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 8, 20, 16);
  column->setSpacing(12);

  auto* header = new QHBoxLayout();
  auto* titles = new QVBoxLayout();
  auto* title = new QLabel(QStringLiteral("Customize Wallpaper"), this);
  title->setObjectName(QStringLiteral("wallpaper-title"));
  title->setFont(design::TextScale::font(this, 20, QFont::Bold));
  auto* subtitle = new QLabel(QStringLiteral("Select a background for your new tab page"), this);
  subtitle->setFont(design::TextScale::font(this, 13));
  subtitle->setStyleSheet(QStringLiteral("color: %1;")
                              .arg(homeIsDark(this) ? QStringLiteral("#A1A1AA") : QStringLiteral("#6B6B74")));
  titles->addWidget(title);
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  auto* close = new design::IconButton(
      [](QPainter& p, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(p, design::BrowserSymbol::close, box, color);
      },
      QStringLiteral("Close"), QSize(36, 36), this);
  close->setObjectName(QStringLiteral("wallpaper-close"));
  connect(close, &QAbstractButton::clicked, this, &WallpaperPicker::closeRequested);
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);

  auto* scroll = new QScrollArea(this);
  // The grid host takes the width of the viewport, so both columns fit without the horizontal bar
  // that is switched off below.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* gridHost = new QWidget(scroll);
  auto* grid = new QGridLayout(gridHost);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(14);
  const std::shared_ptr<app::WallpaperIdNotifier> notifier = container.read(app::wallpaperIdProvider);
  // A weak pointer keeps the tile handlers from holding the setting alive; a press after it is
  // gone does nothing.
  const std::weak_ptr<app::WallpaperIdNotifier> weak = notifier;
  for (const WallpaperOption& option : wallpaperOptions()) {
    auto* tile = new WallpaperTile(option, assets, gridHost);
    const auto index = static_cast<int>(tiles_.size());
    // The index is taken before the tile is appended, so the fifth wallpaper has index 4 and goes
    // to row 2, column 0.
    grid->addWidget(tile, index / 2, index % 2);
    connect(tile, &QAbstractButton::clicked, this, [weak, id = option.id] {
      if (const auto setting = weak.lock()) {
        foundation::spawn(setting->setWallpaper(id), QStringLiteral("wallpaper choice"));
      }
    });
    tiles_.append(tile);
  }
  scroll->setWidget(gridHost);
  column->addWidget(scroll, 1);

  // Comes after the loop, since showSelection() reaches only the tiles already in the list.
  showSelection(notifier->state());
  // The subscription is a member so that it lasts as long as the picker, whose pointer the
  // callback uses.
  wallpaper_ = notifier->listen([this](const QString& id) { showSelection(id); });
}

// The ids in the table differ, so at most one tile is marked; an id that no option has clears them
// all.
void WallpaperPicker::showSelection(const QString& id) {
  for (WallpaperTile* tile : tiles_) {
    tile->setSelected(tile->option().id == id);
  }
}

}  // namespace varnel::browser
