#include "varnel_design/kit/themed_menu.h"
#include "varnel_design/theme_applier.h"
#include "varnel_design/varnel_theme.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>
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

// A right click in a text field (on a line, or in the viewport of a text area) opens Qt's own entries in
// the kit's look, in the theme's colours even where the field draws itself see-through.
TEST(ThemedMenuTest, TextFieldsRightClickMenusTakeTheKitsLook) {
  QWidget window;
  applyTheme(&window, varnelDarkTheme());
  auto* layout = new QVBoxLayout(&window);
  auto* line = new QLineEdit(QStringLiteral("some words"), &window);
  // Drawn on the box around it, as the home page's search field is.
  line->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  auto* area = new QPlainTextEdit(QStringLiteral("more words"), &window);
  layout->addWidget(line);
  layout->addWidget(area);
  useKitTextMenu(line);
  useKitTextMenu(area);
  window.show();
  const QString dark = menuStyleSheet(menuColours(paletteFor(varnelDarkTheme())));
  for (QWidget* clicked : {static_cast<QWidget*>(line), area->viewport()}) {
    const QPoint at(6, 6);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, clicked->mapToGlobal(at));
    QApplication::sendEvent(clicked, &click);
    QMenu* menu = nullptr;
    for (QMenu* found : window.findChildren<QMenu*>(QStringLiteral("text-field-menu"))) {
      if (found->isVisible()) menu = found;
    }
    ASSERT_NE(menu, nullptr) << clicked->metaObject()->className();
    EXPECT_EQ(menu->styleSheet(), dark);
    QStringList entries;
    for (const QAction* action : menu->actions()) entries.append(action->text().section(u'\t', 0, 0));
    EXPECT_TRUE(entries.contains(QStringLiteral("&Paste"))) << entries.join(u',').toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("Select All"))) << entries.join(u',').toStdString();
    menu->close();
    QApplication::processEvents();
  }
}

// Where a menu opens by what opened it (all in screen coordinates): inside the window, as far as it fits.
TEST(ThemedMenuTest, AMenuOpensInsideItsWindowBesideWhatOpenedIt) {
  const QRect window(100, 100, 600, 400);
  const struct {
    const char* where;
    QRect anchor;
    QSize menu;
    QPoint place;
  } cases[] = {
      {"room below and to the right", QRect(200, 150, 40, 40), QSize(120, 90), QPoint(200, 190)},
      {"at the right edge: its right edge at the button's", QRect(650, 150, 40, 40), QSize(120, 90),
       QPoint(570, 190)},
      {"at the bottom: above the button", QRect(200, 440, 40, 40), QSize(120, 90), QPoint(200, 350)},
      {"at the bottom right corner", QRect(650, 440, 40, 40), QSize(120, 90), QPoint(570, 350)},
      {"the pointer at the right edge", QRect(690, 300, 1, 1), QSize(120, 90), QPoint(571, 301)},
      {"no room above either: as low as it fits", QRect(200, 300, 40, 40), QSize(120, 350), QPoint(200, 150)},
      {"wider than the window: from its left edge", QRect(650, 150, 40, 40), QSize(700, 90),
       QPoint(100, 190)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(varnel::design::menuPlace(c.menu, c.anchor, window), c.place);
  }
}

}  // namespace
