/*
 * Checks the theme values and the way they reach Qt. The first tests read colours, sizes and
 * shadows straight from the light and dark themes, with and without an accent. Later ones follow
 * the app's settings into a theme, and then a theme into a widget tree and the application's
 * palette. Colours are 0xAARRGGBB numbers.
 */
#include "varnel_app/app_theme.h"
#include "varnel_design/theme_applier.h"
#include "varnel_design/varnel_theme.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

using namespace varnel::design;

namespace {

TEST(ThemeTest, WithoutAnAccentEachLookHasItsOwnPrimary) {
  EXPECT_EQ(varnelLightTheme().scheme.primary, 0xFF5748FFu);
  EXPECT_EQ(varnelDarkTheme().scheme.primary, 0xFF9287FFu);
  // The dark default is a colour of its own, not the light one mixed toward white: the mix would
  // have red 0x57 + 0xA8 * 0.3 = 137, which is 0x89, where the theme has 0x92.
  EXPECT_NE(varnelDarkTheme().scheme.primary, mixColors(0xFF5748FF, 0xFFFFFFFF, 0.3));
}

TEST(ThemeTest, TheDarkPrimaryIsTheAccentMixedTowardWhite) {
  // 0x25 + (0xFF - 0x25) * 0.3 = 102.2, 0x63 -> 145.8, 0xEB -> 241.1
  EXPECT_EQ(varnelDarkTheme(0xFF2563EB).scheme.primary, 0xFF6692F1u);
  // The light look takes the accent unchanged; only the dark one mixes it.
  EXPECT_EQ(varnelLightTheme(0xFF2563EB).scheme.primary, 0xFF2563EBu);
}

TEST(ThemeTest, TheAccentReachesFocusedFieldsAndFilledButtonsInBothLooks) {
  for (const VarnelTheme& theme : {varnelLightTheme(0xFFCA2870), varnelDarkTheme(0xFFCA2870)}) {
    EXPECT_EQ(theme.controls.fieldFocusedBorder.color, theme.scheme.primary);
    EXPECT_EQ(theme.controls.fieldFocusedBorder.width, 1.5);
    EXPECT_EQ(theme.controls.filledButtonBackground, theme.scheme.primary);
    EXPECT_EQ(theme.controls.progressColor, theme.scheme.primary);
    // The finished field replaces the pill-shaped base.
    EXPECT_EQ(theme.controls.fieldRadius, 12);
    EXPECT_EQ(theme.controls.fieldPaddingV, 14);
  }
  // The loop compares values within one theme and would pass if the accent were ignored
  // altogether. This comparison with the default theme rules that out.
  EXPECT_NE(varnelLightTheme(0xFFCA2870).controls.fieldFocusedBorder.color,
            varnelLightTheme().controls.fieldFocusedBorder.color);
}

TEST(ThemeTest, TheLooksDifferWhereTheTableSays) {
  const VarnelTheme light = varnelLightTheme();
  const VarnelTheme dark = varnelDarkTheme();
  EXPECT_FALSE(light.isDark());
  EXPECT_TRUE(dark.isDark());
  EXPECT_EQ(light.scaffoldBackground, 0xFFFAF9F6u);
  EXPECT_EQ(dark.scaffoldBackground, 0xFF0F0F10u);
  EXPECT_EQ(light.scheme.onPrimary, 0xFFFFFFFFu);
  EXPECT_EQ(dark.scheme.onPrimary, 0xFF000000u);
  // Not the same as onPrimary, which is pure black in the dark look: the button text is a separate
  // value, equal to the dark background.
  EXPECT_EQ(dark.controls.filledButtonText, 0xFF0F0F10u);
  EXPECT_EQ(light.text.bodySmall.color, 0xFF6F7280u);
  EXPECT_EQ(dark.text.bodySmall.color, 0xFF9E9E9Eu);
  EXPECT_EQ(dark.text.bodyMedium.color, dark.scheme.onSurface);
  EXPECT_EQ(light.controls.dividerColor, 0xFFE8E6E1u);
  EXPECT_EQ(dark.controls.cardSide.color, 0xFF303036u);
}

TEST(ThemeTest, EveryFontIsScaledByThePlatformAndTheUsersFactor) {
  // The platform's factor and the user's multiply, 1.5 * 1.3 = 1.95, so body text of 14 becomes
  // 27.3.
  const VarnelTheme scaled = withTextScale(varnelLightTheme(), AppearanceTextScaler(1.5, 1.3));
  EXPECT_DOUBLE_EQ(scaled.text.bodyMedium.size, 14 * 1.95);
  EXPECT_DOUBLE_EQ(scaled.text.headlineMedium.size, 28 * 1.95);
  EXPECT_DOUBLE_EQ(scaled.text.appBarTitle.size, 18 * 1.95);
  EXPECT_DOUBLE_EQ(AppearanceTextScaler(1.5, 1.3).textScaleFactor(), 1.95);
}

TEST(ThemeTest, TheAppThemeFollowsTheModeAccentAndScale) {
  varnel::app::AppearanceSettings appearance;
  appearance.accent = 0xFF2563EB;
  appearance.textScale = 1.3;
  using varnel::app::ThemeMode;
  // The second argument says whether the system is dark. The fixed modes are given the opposite of
  // their own look, to show that only the system mode listens to it.
  EXPECT_FALSE(varnel::app::appTheme(ThemeMode::light, true, appearance, 1.0).isDark());
  EXPECT_TRUE(varnel::app::appTheme(ThemeMode::dark, false, appearance, 1.0).isDark());
  EXPECT_TRUE(varnel::app::appTheme(ThemeMode::system, true, appearance, 1.0).isDark());
  EXPECT_FALSE(varnel::app::appTheme(ThemeMode::system, false, appearance, 1.0).isDark());
  const VarnelTheme theme = varnel::app::appTheme(ThemeMode::dark, false, appearance, 1.0);
  // The same mix of 0xFF2563EB toward white as in the dark primary test above, this time arriving
  // through the settings.
  EXPECT_EQ(theme.scheme.primary, 0xFF6692F1u);
  EXPECT_DOUBLE_EQ(theme.text.bodyLarge.size, 16 * 1.3);
}

TEST(ThemeTest, TheApplierHandsThePaletteAndScaledFontToWidgets) {
  QWidget root;
  QWidget child(&root);
  applyTheme(&root, withTextScale(varnelDarkTheme(0xFF00856A), AppearanceTextScaler(1.0, 1.3)));
  // Only the root is handed to the applier; reading from the child shows that the palette and the
  // font travel down the tree.
  EXPECT_EQ(child.palette().color(QPalette::Window), QColor::fromRgba(0xFF0F0F10));
  EXPECT_EQ(child.palette().color(QPalette::Highlight),
            QColor::fromRgba(mixColors(0xFF00856A, 0xFFFFFFFF, 0.3)));
  // Pixel sizes are whole numbers in Qt, so the fraction is lost.
  EXPECT_EQ(child.font().pixelSize(), 18);  // 14 * 1.3 = 18.2
}

TEST(ThemeTest, WindowsOutsideTheThemedTreeFollowBothLooks) {
  // The application's palette is shared by the whole process, so it is saved here and put back at
  // the end; otherwise later tests would start with the last theme's colours.
  const QPalette before = QApplication::palette();
  for (const VarnelTheme& theme : {varnelDarkTheme(), varnelLightTheme()}) {
    applyApplicationPalette(theme);
    // A menu and a message box are windows of their own; the tooltip keeps a palette apart.
    QMenu menu;
    // Created without a parent and after the palette is applied, so its colours can come only from
    // the application.
    QMessageBox box;
    EXPECT_EQ(menu.palette().color(QPalette::Window), toQColor(theme.scaffoldBackground));
    EXPECT_EQ(box.palette().color(QPalette::WindowText), toQColor(theme.scheme.onSurface));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), toQColor(theme.controls.tooltipBackground));
  }
  QApplication::setPalette(before);
}

TEST(ThemeTest, RaisedSurfacesCastOneShadow) {
  const auto dark = VarnelElevation::high(true);
  const auto light = VarnelElevation::high(false);
  // Stops the test here if the list is empty, since the lines below index its first entry.
  ASSERT_EQ(dark.size(), 1u);
  // The top byte is the alpha: 0.45 * 255 = 114.75 rounds to 115, and 0.12 * 255 = 30.6 rounds to
  // 31.
  EXPECT_EQ(dark[0].color >> 24, 115u);  // 0.45
  EXPECT_EQ(light[0].color >> 24, 31u);  // 0.12
  EXPECT_EQ(dark[0].offsetY, 8);
  EXPECT_EQ(dark[0].blurRadius, 24);
}

}  // namespace
