#pragma once

#include "varnel_design/appearance_text_scaler.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace varnel::design {

using Argb = quint32;

enum class Brightness { light, dark };

// The colour roles every screen draws with.
struct ColorScheme {
  Brightness brightness = Brightness::light;
  Argb primary = 0;
  Argb onPrimary = 0;
  Argb secondary = 0;
  Argb onSecondary = 0;
  Argb error = 0;
  Argb onError = 0;
  Argb surface = 0;
  Argb onSurface = 0;
  Argb surfaceContainerHighest = 0;
  Argb outlineVariant = 0;
  Argb background = 0;
  Argb onBackground = 0;
};

struct TextStyle {
  QString fontFamily;
  double size = 14;
  int weight = 400;
  std::optional<double> letterSpacing;
  std::optional<double> height;
  Argb color = 0;
};

struct TextTheme {
  TextStyle headlineMedium;
  TextStyle headlineSmall;
  TextStyle titleLarge;
  TextStyle titleMedium;
  TextStyle titleSmall;
  TextStyle bodyLarge;
  TextStyle bodyMedium;
  TextStyle bodySmall;
  TextStyle labelLarge;
  TextStyle appBarTitle;
};

struct Border {
  double width = 0;
  Argb color = 0;
};

// The finished shapes and sizes of the common controls.
struct ControlMetrics {
  double iconSize = 20;
  Argb iconColor = 0;
  Border appBarBottom;
  double fieldRadius = 12;
  Border fieldBorder;
  Border fieldFocusedBorder;
  double fieldPaddingH = 16;
  double fieldPaddingV = 14;
  Argb filledButtonBackground = 0;
  Argb filledButtonText = 0;
  double buttonMinSize = 44;
  double filledButtonPaddingH = 18;
  double filledButtonPaddingV = 12;
  double buttonRadius = 12;
  Argb outlinedButtonText = 0;
  Border outlinedButtonSide;
  double cardRadius = 18;
  Border cardSide;
  double dialogRadius = 22;
  Border dialogSide;
  double dialogMaxWidth = 520;
  double sheetTopRadius = 24;
  double menuRadius = 14;
  Border menuSide;
  double menuElevation = 8;
  double listTileRadius = 12;
  Argb listTileIconColor = 0;
  double listTilePaddingH = 18;
  double listTilePaddingV = 4;
  double snackBarElevation = 4;
  double snackBarRadius = 12;
  double tooltipRadius = 8;
  int tooltipDelayMs = 500;
  Argb tooltipBackground = 0;
  Argb dividerColor = 0;
  double dividerThickness = 1;
  Argb progressColor = 0;
  double linearProgressMinHeight = 3;
};

// One complete theme: what a screen needs to draw itself in the light or the dark look.
struct VarnelTheme {
  ColorScheme scheme;
  Argb scaffoldBackground = 0;
  Argb divider = 0;
  Argb appBarBackground = 0;
  Argb appBarForeground = 0;
  Argb fieldFill = 0;
  Argb secondaryText = 0;
  TextTheme text;
  ControlMetrics controls;

  bool isDark() const { return scheme.brightness == Brightness::dark; }
};

inline constexpr Argb kDefaultLightPrimary = 0xFF5748FF;
inline constexpr Argb kDefaultDarkPrimary = 0xFF9287FF;
inline const QString kFontFamily = QStringLiteral("packages/varnel_design/VarnelSans");

// Both themes are built from one accent; without one they take the default colours.
VarnelTheme varnelLightTheme(std::optional<Argb> accentColor = std::nullopt);
VarnelTheme varnelDarkTheme(std::optional<Argb> accentColor = std::nullopt);

// Every font of the theme sized through the scaler: the platform's text scale times the user's.
VarnelTheme withTextScale(VarnelTheme theme, const AppearanceTextScaler& scaler);

// Per-channel linear interpolation from a towards b; t from 0 to 1.
Argb mixColors(Argb a, Argb b, double t);

struct BoxShadow {
  Argb color = 0;
  double offsetX = 0;
  double offsetY = 0;
  double blurRadius = 0;
};

// The shadow of raised surfaces (panels, switcher, pickers).
struct VarnelElevation {
  static std::vector<BoxShadow> high(bool isDark);
};

}  // namespace varnel::design
