#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

namespace varnel::browser {

// Draws an image asset of the home page at the given size; a null image when the asset is unknown.
using HomeAssetLoader = std::function<QImage(const QString& assetPath, QSize size)>;

// The home page's own artwork, painted in code: the wordmark in its two colours and the seven wallpapers.
class HomeAssets {
 public:
  static inline const QString kWordmarkLight = QStringLiteral("assets/images/varnel_wordmark_light.png");
  static inline const QString kWordmarkDark = QStringLiteral("assets/images/varnel_wordmark_dark.png");
  // The product's own picture, behind empty tabs in the tab switcher.
  static inline const QString kProductWallpaper = QStringLiteral("assets/images/varnel_wallpaper.jpg");

  static QImage load(const QString& assetPath, QSize size);
  // The wordmark's natural size at its drawing height.
  static QSize wordmarkSize(int height);
};

}  // namespace varnel::browser
