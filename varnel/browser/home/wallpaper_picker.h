#pragma once

#include "foundation/subscription.h"
#include "varnel/browser/home/home_assets.h"
#include "varnel/browser/home/wallpaper_options.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QWidget>

namespace foundation {
class ProviderContainer;
}

namespace varnel::browser {

// One choice of the picker: its picture (or the plain background for "paper", or a placeholder when
// the picture cannot be drawn), its name on a dark gradient, and the accent border when selected.
class WallpaperTile : public QAbstractButton {
  Q_OBJECT

 public:
  WallpaperTile(WallpaperOption option, const HomeAssetLoader& assets, QWidget* parent = nullptr);

  const WallpaperOption& option() const { return option_; }
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  bool showsPlaceholder() const { return !option_.assetPath.isEmpty() && picture_.isNull(); }

  QSize sizeHint() const override { return QSize(270, 200); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return static_cast<int>(width / 1.35); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Grids inside scroll areas ignore height-for-width: the tile keeps its proportion itself.
  void resizeEvent(QResizeEvent* event) override;

 private:
  WallpaperOption option_;
  QImage picture_;
  bool selected_ = false;
};

// The sheet's content: title, subtitle, close button and the grid of the eight wallpapers. It keeps no
// state: the selection is the stored setting, and a press stores the pressed tile's id at once.
class WallpaperPicker : public QWidget {
  Q_OBJECT

 public:
  WallpaperPicker(foundation::ProviderContainer& container, HomeAssetLoader assets = &HomeAssets::load,
                  QWidget* parent = nullptr);

  const QList<WallpaperTile*>& tiles() const { return tiles_; }

 signals:
  void closeRequested();

 private:
  void showSelection(const QString& id);

  QList<WallpaperTile*> tiles_;
  foundation::Subscription wallpaper_;
};

}  // namespace varnel::browser
