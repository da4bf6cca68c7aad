#include "varnel_app/app_theme.h"

namespace varnel::app {

design::VarnelTheme appTheme(ThemeMode mode, bool systemIsDark, const AppearanceSettings& appearance,
                             double platformTextFactor) {
  const bool dark = mode == ThemeMode::dark || (mode == ThemeMode::system && systemIsDark);
  const design::VarnelTheme theme =
      dark ? design::varnelDarkTheme(appearance.accent) : design::varnelLightTheme(appearance.accent);
  return design::withTextScale(theme, design::AppearanceTextScaler(platformTextFactor, appearance.textScale));
}

}  // namespace varnel::app
