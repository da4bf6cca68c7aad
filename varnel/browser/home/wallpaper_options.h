#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

// One background the user can give the home page; "paper" has no picture.
struct WallpaperOption {
  QString id;
  QString name;
  QString assetPath;
};

// The eight choices in the picker's order.
const QList<WallpaperOption>& wallpaperOptions();
// The option with exactly this id (case-sensitive), or nothing.
std::optional<WallpaperOption> wallpaperOptionFor(const QString& id);
// The picture the home page shows for a stored id: none for "paper" and for ids no option has.
QString wallpaperAssetFor(const QString& id);

}  // namespace varnel::browser
