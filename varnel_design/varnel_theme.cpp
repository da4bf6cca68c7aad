/*
 * Builds the light and dark themes as plain values. A theme function fills a ColorScheme,
 * baseTheme joins it with the look's Shades into a VarnelTheme, and polish derives the control
 * colours, borders and text styles from that. The order matters, because polish and textTheme read
 * secondaryText and appBarForeground, which baseTheme sets. withTextScale then works on a finished
 * theme, and no state is kept between calls.
 */
#include "varnel_design/varnel_theme.h"

#include <cmath>

namespace varnel::design {

namespace {

constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kBlack = 0xFF000000;

// The colours that differ between the two looks, beyond the scheme.
struct Shades {
  // Both theme functions fill this struct by position and the fields share one type, so reordering
  // them here would swap colours without a compile error.
  Argb scaffold;
  Argb secondaryText;
  Argb fieldFill;
  Argb tooltip;
  Argb filledButtonText;
};

// Leaves letterSpacing and height unset; textTheme adds them only to the styles that need them.
TextStyle style(double size, int weight, Argb color) {
  TextStyle result;
  result.fontFamily = kFontFamily;
  result.size = size;
  result.weight = weight;
  result.color = color;
  return result;
}

// The step both looks share before finishing: the scheme with the page, divider, app bar and field fill.
VarnelTheme baseTheme(const ColorScheme& scheme, const Shades& shades) {
  VarnelTheme theme;
  theme.scheme = scheme;
  theme.scaffoldBackground = shades.scaffold;
  theme.divider = scheme.outlineVariant;
  theme.appBarBackground = scheme.surface;
  theme.appBarForeground = scheme.onSurface;
  theme.fieldFill = shades.fieldFill;
  theme.secondaryText = shades.secondaryText;
  theme.controls.tooltipBackground = shades.tooltip;
  theme.controls.filledButtonText = shades.filledButtonText;
  return theme;
}

TextTheme textTheme(const VarnelTheme& theme) {
  const Argb onSurface = theme.scheme.onSurface;
  TextTheme text;
  text.headlineMedium = style(28, 700, onSurface);
  text.headlineMedium.letterSpacing = -0.8;
  text.headlineSmall = style(24, 700, onSurface);
  text.headlineSmall.letterSpacing = -0.5;
  text.titleLarge = style(20, 700, onSurface);
  text.titleLarge.letterSpacing = -0.35;
  text.titleMedium = style(15, 600, onSurface);
  text.titleSmall = style(14, 600, onSurface);
  text.bodyLarge = style(16, 400, onSurface);
  text.bodyLarge.height = 1.5;
  text.bodyMedium = style(14, 400, onSurface);
  text.bodyMedium.height = 1.5;
  text.bodySmall = style(12, 400, theme.secondaryText);
  text.bodySmall.height = 1.45;
  // The toolkit's label size, made semi-bold.
  text.labelLarge = style(14, 600, onSurface);
  // Zero here is a value, which a reader of the optional can tell from a style that names no
  // spacing.
  text.labelLarge.letterSpacing = 0;
  text.appBarTitle = style(18, 700, theme.appBarForeground);
  return text;
}

// The finishing step: field borders follow the actual primary colour, and every common control gets
// its shape.
VarnelTheme polish(VarnelTheme theme) {
  const ColorScheme& scheme = theme.scheme;
  const Argb hairline = scheme.outlineVariant;
  ControlMetrics& c = theme.controls;
  c.fieldRadius = 12;
  c.fieldBorder = {1, hairline};
  c.fieldFocusedBorder = {1.5, scheme.primary};
  c.fieldPaddingH = 16;
  c.fieldPaddingV = 14;
  c.iconSize = 20;
  c.iconColor = theme.secondaryText;
  c.appBarBottom = {1, hairline};
  // The matching text colour is already in place: baseTheme took it from the shades, since it
  // differs between the looks.
  c.filledButtonBackground = scheme.primary;
  c.outlinedButtonText = scheme.onSurface;
  c.outlinedButtonSide = {1, hairline};
  c.cardSide = {1, hairline};
  c.dialogSide = {1, hairline};
  c.menuSide = {1, hairline};
  c.listTileIconColor = scheme.primary;
  c.dividerColor = hairline;
  c.progressColor = scheme.primary;
  // The styles hold copies of the colours, so a scheme colour changed after this point reaches
  // neither them nor the borders above.
  theme.text = textTheme(theme);
  return theme;
}

}  // namespace

Argb mixColors(Argb a, Argb b, double t) {
  Argb result = 0;
  // Visits blue, green, red and alpha in turn, so the transparency is mixed like the colours.
  for (int shift = 0; shift <= 24; shift += 8) {
    const double from = (a >> shift) & 0xFF;
    const double to = (b >> shift) & 0xFF;
    // With t within 0 to 1 the result stays within 0 to 255; a value outside that range would
    // spill into the neighbouring channels.
    const auto channel = static_cast<Argb>(std::lround(from + (to - from) * t));
    result |= channel << shift;
  }
  return result;
}

VarnelTheme varnelLightTheme(std::optional<Argb> accentColor) {
  ColorScheme scheme;
  scheme.brightness = Brightness::light;
  scheme.primary = accentColor.value_or(kDefaultLightPrimary);
  scheme.onPrimary = kWhite;
  scheme.secondary = 0xFF03DAC6;
  scheme.onSecondary = kBlack;
  scheme.error = 0xFFB00020;
  scheme.onError = kWhite;
  scheme.surface = kWhite;
  scheme.onSurface = 0xFF171717;
  scheme.surfaceContainerHighest = 0xFFF5F4F1;
  scheme.outlineVariant = 0xFFE8E6E1;
  scheme.background = kWhite;
  scheme.onBackground = kBlack;
  return polish(baseTheme(scheme, {0xFFFAF9F6, 0xFF6F7280, kWhite, 0xFF18181A, kWhite}));
}

VarnelTheme varnelDarkTheme(std::optional<Argb> accentColor) {
  ColorScheme scheme;
  scheme.brightness = Brightness::dark;
  // The accent is lightened by 30% towards white: 0xFF5748FF becomes 0xFF897FFF, as 0x57 (87) goes
  // to 137.4 and rounds to 137 (0x89). The default is a colour of its own and is not mixed.
  scheme.primary = accentColor ? mixColors(*accentColor, kWhite, 0.3) : kDefaultDarkPrimary;
  scheme.onPrimary = kBlack;
  scheme.secondary = 0xFF03DAC6;
  scheme.onSecondary = kBlack;
  scheme.error = 0xFFCF6679;
  scheme.onError = kBlack;
  scheme.surface = 0xFF18181A;
  scheme.onSurface = 0xFFF5F5F5;
  scheme.surfaceContainerHighest = 0xFF202023;
  scheme.outlineVariant = 0xFF303036;
  scheme.background = 0xFF121212;
  scheme.onBackground = kWhite;
  return polish(baseTheme(scheme, {0xFF0F0F10, 0xFF9E9E9E, 0xFF202023, 0xFF171717, 0xFF0F0F10}));
}

VarnelTheme withTextScale(VarnelTheme theme, const AppearanceTextScaler& scaler) {
  TextTheme& t = theme.text;
  // A style added to TextTheme must be listed here too, or it keeps its unscaled size. Only the
  // size changes, and scaling an already scaled theme applies the scaler twice.
  for (TextStyle* s : {&t.headlineMedium, &t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall,
                       &t.bodyLarge, &t.bodyMedium, &t.bodySmall, &t.labelLarge, &t.appBarTitle}) {
    s->size = scaler.scale(s->size);
  }
  return theme;
}

std::vector<BoxShadow> VarnelElevation::high(bool isDark) {
  // The opacity becomes a byte: 0.45 * 255 = 114.75 gives 115 (0x73) in the dark, 0.12 * 255 =
  // 30.6 gives 31 (0x1F) in the light. Shifted to the top byte, it makes a translucent black.
  const Argb alpha = static_cast<Argb>(std::lround((isDark ? 0.45 : 0.12) * 255));
  return {BoxShadow{alpha << 24, 0, 8, 24}};
}

}  // namespace varnel::design
