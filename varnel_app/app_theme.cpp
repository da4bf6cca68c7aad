/*
 * Picks the light or dark theme and scales its text. appTheme works from its arguments, while the
 * other two functions read the desktop's palette and screen through QGuiApplication.
 */
#include "varnel_app/app_theme.h"

#include "varnel/browser/widgets/window_caption_glyph.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace varnel::app {

design::VarnelTheme appTheme(ThemeMode mode, bool systemIsDark, const AppearanceSettings& appearance,
                             double platformTextFactor) {
  // An explicit light mode stays light on a dark desktop, since systemIsDark counts for
  // ThemeMode::system alone.
  const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && systemIsDark);
  const design::VarnelTheme theme =
      dark ? design::varnelDarkTheme(appearance.accent) : design::varnelLightTheme(appearance.accent);
  return design::withTextScale(theme, design::AppearanceTextScaler(platformTextFactor, appearance.textScale));
}

bool systemIsDark() { return browser::isDarkPalette(QGuiApplication::palette()); }

double platformTextFactor() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // 120 dots per inch give 1.25; with no screen the factor is 1.0.
  return screen ? screen->logicalDotsPerInchY() / 96.0 : 1.0;
}

}  // namespace varnel::app
