/*
 * Pure lookups and one layout test for the appearance section; nothing here keeps state.
 */
#include "varnel/pages/settings/appearance_rules.h"

#include "varnel/browser/home/wallpaper_options.h"

namespace varnel::pages {

// Both limits are strict: 360 pixels at factor 1.0 is not compact, while factor 1.5 makes 21-pixel
// text and is compact at any width.
bool AppearanceRules::compactThemeOptions(int availableWidth, double textFactor) {
  return availableWidth < kCompactBelow || 14.0 * textFactor > 20.0;
}

QString AppearanceRules::accentName(quint32 accent) {
  // Alpha is part of each value, so the same colour without the leading 0xFF has no name.
  switch (accent) {
    case 0xFF5748FF:
      return QStringLiteral("Violet");
    case 0xFFCA2870:
      return QStringLiteral("Rose");
    case 0xFF2563EB:
      return QStringLiteral("Blue");
    case 0xFF00856A:
      return QStringLiteral("Emerald");
    case 0xFFB95708:
      return QStringLiteral("Amber");
    case 0xFF657080:
      return QStringLiteral("Slate");
    default:
      return {};
  }
}

QString AppearanceRules::wallpaperName(const QString& id) {
  const std::optional<browser::WallpaperOption> option = browser::wallpaperOptionFor(id);
  return option ? option->name : QStringLiteral("Paper");
}

}  // namespace varnel::pages
