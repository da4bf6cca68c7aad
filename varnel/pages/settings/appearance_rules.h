#pragma once

#include <QString>

namespace varnel::pages {

// Choices of the appearance section that do not depend on widgets.
struct AppearanceRules {
  static constexpr int kCompactBelow = 360;

  // The theme options stack in one column when they have under 360 pixels, or when the text scale makes
  // 14-pixel text larger than 20 pixels.
  static bool compactThemeOptions(int availableWidth, double textFactor);
  // The accent's name, or an empty text for a colour outside the six.
  static QString accentName(quint32 accent);
  // The background shown for a stored id: its name, or "Paper" for an unknown id.
  static QString wallpaperName(const QString& id);
};

}  // namespace varnel::pages
