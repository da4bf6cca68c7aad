#pragma once

#include "varnel/app/appearance_settings.h"
#include "varnel/app/theme_mode.h"
#include "varnel_design/varnel_theme.h"

namespace varnel::app {

// The theme the whole app draws with: light or dark by the chosen mode (the system's look for
// "system"), built from the stored accent, every font scaled by the platform's and the user's factor.
design::VarnelTheme appTheme(ThemeMode mode, bool systemIsDark, const AppearanceSettings& appearance,
                             double platformTextFactor);

// Qt 6.4 cannot tell the desktop's colour scheme: the lightness of the platform's own palette stands in.
bool systemIsDark();
// The platform's own text scaling: its font resolution against the standard 96 dots per inch.
double platformTextFactor();

}  // namespace varnel::app
