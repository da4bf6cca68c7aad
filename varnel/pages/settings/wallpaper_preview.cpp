/*
 * Paints a wallpaper picture in a rounded, outlined box of fixed height, keeping the loaded image
 * between paints and loading it again when its size differs from the widget's.
 */
#include "varnel/pages/settings/wallpaper_preview.h"

#include "varnel/browser/home/home_assets.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QPainter>
#include <QPainterPath>

namespace varnel::pages {

WallpaperPreview::WallpaperPreview(QString assetPath, QWidget* parent)
    : QWidget(parent), assetPath_(std::move(assetPath)) {
  setObjectName(QStringLiteral("settings-wallpaper-preview"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WallpaperPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the centre of the one-pixel outline on pixel centres, so it stays
  // sharp and inside the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, 14, 14);
  painter.fillPath(shape, browser::page_kit::surface(this));
  // The home page's pictures are painted at the size asked for, so one drawn at this box covers it.
  if (!assetPath_.isEmpty() && picture_.size() != size())
    picture_ = browser::HomeAssets::load(assetPath_, size());
  if (!picture_.isNull()) {
    painter.save();
    // Cuts the picture to the rounded corners; restore() lifts the clip, which would otherwise
    // shave the outer half off the outline drawn last.
    painter.setClipPath(shape);
    painter.drawImage(rect(), picture_);
    painter.restore();
  }
  painter.setPen(QPen(browser::page_kit::outline(this), 1));
  painter.drawPath(shape);
}

}  // namespace varnel::pages
