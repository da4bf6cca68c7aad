#include "varnel_design/kit/themed_menu.h"
#include "varnel_design/theme_applier.h"
#include "varnel_design/varnel_theme.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace varnel::design;

TEST(ThemedMenuTest, TakesTheThemesColoursInLightAndDark) {
  QStringList sheets;
  for (const VarnelTheme& theme : {varnelLightTheme(), varnelDarkTheme()}) {
    SCOPED_TRACE(theme.isDark() ? "dark" : "light");
    const MenuColours colours = menuColours(paletteFor(theme));
    EXPECT_EQ(colours.surface, toQColor(theme.scheme.surface));
    EXPECT_EQ(colours.text, toQColor(theme.scheme.onSurface));
    EXPECT_EQ(colours.outline, toQColor(theme.divider));
    EXPECT_EQ(colours.disabledText, toQColor(theme.secondaryText));
    QColor hover = toQColor(theme.scheme.onSurface);
    hover.setAlphaF(0.08);
    EXPECT_EQ(colours.hover, hover);
    const QString sheet = menuStyleSheet(colours);
    for (const QColor& colour : {colours.surface, colours.text, colours.outline, colours.disabledText}) {
      EXPECT_TRUE(sheet.contains(colour.name())) << colour.name().toStdString();
    }
    EXPECT_TRUE(sheet.contains(colours.hover.name(QColor::HexArgb)));
    sheets.append(sheet);
  }
  EXPECT_NE(sheets.at(0), sheets.at(1));
}

// A menu is a window of its own: it draws in its opener's colours, not the application's, and follows
// the opener's look when it opens again after a change of theme.
TEST(ThemedMenuTest, DrawsInItsOpenersColoursEachTimeItOpens) {
  QWidget opener;
  applyTheme(&opener, varnelDarkTheme());
  QMenu menu(&opener);
  menu.addAction(QStringLiteral("Copy"));
  applyMenuLook(&menu, &opener);
  const QImage dark = menu.grab().toImage();
  EXPECT_EQ(dark.pixelColor(8, dark.height() / 2), toQColor(varnelDarkTheme().scheme.surface));

  applyTheme(&opener, varnelLightTheme());
  emit menu.aboutToShow();
  EXPECT_EQ(menu.styleSheet(), menuStyleSheet(menuColours(paletteFor(varnelLightTheme()))));
  const QImage light = menu.grab().toImage();
  EXPECT_EQ(light.pixelColor(8, light.height() / 2), toQColor(varnelLightTheme().scheme.surface));
}

}  // namespace
