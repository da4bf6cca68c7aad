/*
 * Checks the small engine marks from asset name to painted pixels and on to the button that shows
 * them. Each mark is painted onto a transparent image and its pixels are examined, so no reference
 * pictures are needed. The selector tests read the stored engine through a callback, which lets
 * them change the choice between two checks.
 */
#include "varnel_design/icons/engine_logo.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/widgets/search_engine_selector.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using varnel::browser::SearchEngineSelectorButton;
using varnel::design::EngineLogo;

// Leaves a transparent border of `margin` pixels on each side, so paint that leaves the mark's box
// lands where it can be seen. Size 22 with margin 6 gives a 34 by 34 image.
QImage render(EngineLogo logo, int size, int margin) {
  QImage image(size + 2 * margin, size + 2 * margin, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  varnel::design::paintEngineLogo(painter, logo, QRectF(margin, margin, size, size));
  return image;
}

TEST(EngineLogoTest, AssetNamesMapToTheirMarks) {
  // Names are matched exactly, including case: the capitalised Google.png finds no mark. An
  // unknown name gives no value instead of a fallback mark.
  const std::pair<const char*, std::optional<EngineLogo>> cases[] = {
      {"assets/icons/olvek_ai.png", EngineLogo::olvekAi},
      {"assets/icons/google.png", EngineLogo::google},
      {"assets/icons/bing.png", EngineLogo::bing},
      {"assets/icons/duckduckgo.png", EngineLogo::duckDuckGo},
      {"assets/icons/brave.png", EngineLogo::brave},
      {"assets/icons/yahoo.png", std::nullopt},
      {"assets/icons/Google.png", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [asset, logo] : cases)
    EXPECT_EQ(varnel::design::engineLogoForAsset(QString::fromUtf8(asset)), logo) << asset;
}

// A built-in engine whose asset had no drawing would show the plain search glyph in the menu.
TEST(EngineLogoTest, EveryBuiltInEngineHasAMark) {
  // Walks the registry itself, so an engine added there is checked without a change here.
  for (const auto& engine : varnel::browser::SearchEngineRegistry::engines()) {
    EXPECT_TRUE(varnel::design::engineLogoForAsset(SearchEngineSelectorButton::getEngineAsset(engine.id)))
        << engine.id.toStdString();
  }
}

TEST(EngineLogoTest, MarksAreDistinctAndStayInTheirBox) {
  const EngineLogo logos[] = {EngineLogo::olvekAi, EngineLogo::google, EngineLogo::bing,
                              EngineLogo::duckDuckGo, EngineLogo::brave};
  std::vector<QImage> images;
  for (EngineLogo logo : logos) {
    const int margin = 6;
    const QImage image = render(logo, 22, margin);
    // Counts the box pixels with any paint at all, however faint. The bound below is 484 / 3,
    // rounded down to 161, so at least 162 pixels must be touched.
    int inside = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const bool inBox = x >= margin && y >= margin && x < margin + 22 && y < margin + 22;
        const int alpha = qAlpha(image.pixel(x, y));
        if (!inBox) {
          EXPECT_EQ(alpha, 0) << static_cast<int>(logo) << " at " << x << "," << y;
        } else if (alpha > 0) {
          ++inside;
        }
      }
    }
    // Every mark is a solid badge, not a few thin strokes: a good part of its box is covered.
    EXPECT_GT(inside, 22 * 22 / 3) << static_cast<int>(logo);
    // Compares with the marks drawn so far, which covers each pair once.
    for (const QImage& earlier : images) EXPECT_NE(earlier, image) << static_cast<int>(logo);
    images.push_back(image);
  }
}

TEST(EngineLogoTest, TheSelectorShowsTheStoredEnginesMarkOnlyWhenAskedTo) {
  QString stored = "duckduckgo";
  SearchEngineSelectorButton home(
      {.size = 24, .showEngineIcon = true, .showArrow = true, .padding = {12, 10, 12, 10}},
      [&] { return stored; }, [&](const QString& id) { stored = id; });
  // Shares `stored` with the other button but keeps the default options, under which no asset is
  // shown even though an engine is stored.
  SearchEngineSelectorButton toolbar(
      {}, [&] { return stored; }, [&](const QString& id) { stored = id; });
  EXPECT_EQ(home.shownAsset(), "assets/icons/duckduckgo.png");
  EXPECT_EQ(toolbar.shownAsset(), "");
  // Only the variable changes and neither button is told, so the next check passes only if
  // shownAsset() asks the callback again.
  stored = "olvek";
  EXPECT_EQ(home.shownAsset(), "assets/icons/olvek_ai.png");
  // A damaged stored id shows the default engine's mark, never a blank.
  stored = "no such engine";
  EXPECT_EQ(home.shownAsset(), SearchEngineSelectorButton::getEngineAsset(
                                   varnel::browser::SearchEngineRegistry::defaultEngine().id));
}

}  // namespace
