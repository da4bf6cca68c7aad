/*
 * Holds the fixed table of home page backgrounds and looks entries up by id. Both lookups go
 * through the one table, so a new row reaches the picker and the home page together.
 */
#include "varnel/browser/home/wallpaper_options.h"

namespace varnel::browser {

const QList<WallpaperOption>& wallpaperOptions() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The ids are what the picker stores: after a rename, an old choice would match no
  // option.
  static const QList<WallpaperOption> options = {
      {QStringLiteral("paper"), QStringLiteral("Paper"), QString()},
      {QStringLiteral("alpine"), QStringLiteral("Alpine Horizon"),
       QStringLiteral("assets/images/wallpaper_alpine.jpg")},
      {QStringLiteral("golden"), QStringLiteral("Golden Hour Peaks"),
       QStringLiteral("assets/images/wallpaper_golden.jpg")},
      {QStringLiteral("aurora"), QStringLiteral("Emerald Aurora Borealis"),
       QStringLiteral("assets/images/wallpaper_aurora.jpg")},
      {QStringLiteral("nordic"), QStringLiteral("Misty Nordic Fjord"),
       QStringLiteral("assets/images/wallpaper_nordic.jpg")},
      {QStringLiteral("cosmic"), QStringLiteral("Deep Cosmic Indigo"),
       QStringLiteral("assets/images/wallpaper_cosmic.jpg")},
      {QStringLiteral("cloud"), QStringLiteral("Cloud Horizon"),
       QStringLiteral("assets/images/wallpaper_cloud.jpg")},
      {QStringLiteral("clock"), QStringLiteral("Clockwork Timeless"),
       QStringLiteral("assets/images/wallpaper_clock.jpg")},
  };
  return options;
}

std::optional<WallpaperOption> wallpaperOptionFor(const QString& id) {
  for (const WallpaperOption& option : wallpaperOptions()) {
    if (option.id == id) {
      return option;
    }
  }
  return std::nullopt;
}

QString wallpaperAssetFor(const QString& id) {
  const auto option = wallpaperOptionFor(id);
  // An empty result stands for both the plain background and an unknown id; wallpaperOptionFor
  // tells them apart.
  return option ? option->assetPath : QString();
}

}  // namespace varnel::browser
