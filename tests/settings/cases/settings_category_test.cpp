/*
 * Checks the rules behind the settings page as plain function calls, with no window, container or
 * stored preferences. They cover category search, the translation list, backend addresses, theme
 * layout, text size steps and the guest allowance. Most tests walk a table of inputs and expected
 * results and, where a row fails, print its input. The rows sit on the edges of each rule, so a
 * changed limit shows up as one failing row.
 */
#include "varnel/pages/settings/settings_category.h"
#include "varnel/app/translation_languages.h"
#include "varnel/pages/settings/account_section.h"
#include "varnel/pages/settings/appearance_rules.h"
#include "varnel/pages/settings/backend_origin.h"
#include "varnel/pages/settings/text_size_steps.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using varnel::pages::settingsCategories;
using varnel::pages::SettingsCategory;

// Collects ids in the order of settingsCategories(), so comparing the result with a list checks
// the order as well as the selection.
QStringList matching(const QString& query) {
  QStringList ids;
  for (const SettingsCategory& category : settingsCategories()) {
    if (category.matches(query)) ids << category.id;
  }
  return ids;
}

TEST(SettingsCategoryTest, SearchMatchesTitlesDescriptionsAndKeywordsIgnoringCaseAndSpaces) {
  // " PRIVACY " shows both rules at once: spaces at the ends and letter case are ignored. It also
  // finds two categories, so the row fixes their order, with privacy before about.
  const struct {
    QString query;
    QStringList ids;
  } cases[] = {
      {QStringLiteral("theme"), {QStringLiteral("appearance")}},
      {QStringLiteral(" PRIVACY "), {QStringLiteral("privacy"), QStringLiteral("about")}},
      {QStringLiteral("xyz"), {}},
      {QStringLiteral("webview"), {QStringLiteral("system")}},
      {QStringLiteral("olvek ai"), {QStringLiteral("intelligence")}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matching(c.query), c.ids) << c.query.toStdString();
  }
}

TEST(SettingsCategoryTest, ABlankQueryMatchesEveryCategoryInDisplayOrder) {
  for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t")}) {
    const QStringList ids = matching(blank);
    // The count is the full list of categories, so adding or removing one means changing this
    // number.
    ASSERT_EQ(ids.size(), 15);
    EXPECT_EQ(ids.front(), QStringLiteral("account"));
    EXPECT_EQ(ids.back(), QStringLiteral("about"));
  }
}

TEST(TranslationLanguagesTest, AnUnknownStoredCodeGetsAnEntryOfItsOwnAtTheEnd) {
  const auto known = varnel::app::translationChoices(QStringLiteral("de"));
  ASSERT_EQ(known.size(), 12);
  EXPECT_EQ(known.front().label, QStringLiteral("English"));
  // A code outside the list of 12 is kept and not replaced: "nl" becomes entry 13, and its label
  // is the code itself.
  const auto unknown = varnel::app::translationChoices(QStringLiteral("nl"));
  ASSERT_EQ(unknown.size(), 13);
  EXPECT_EQ(unknown.back().code, QStringLiteral("nl"));
  EXPECT_EQ(unknown.back().label, QStringLiteral("nl"));
}

}  // namespace

namespace {

using varnel::pages::BackendOrigin;

TEST(BackendOriginTest, AddressesAreCheckedWithAndWithoutThePathRule) {
  const auto root = BackendOrigin::Path::rootOnly;
  const auto any = BackendOrigin::Path::anyPath;
  const struct {
    QString text;
    BackendOrigin::Path path;
    std::optional<QString> origin;
  } cases[] = {
      {QStringLiteral(" https://api.example.com/ "), root, QStringLiteral("https://api.example.com")},
      {QStringLiteral("https://api.example.com:8443"), root, QStringLiteral("https://api.example.com:8443")},
      {QStringLiteral("https://api.example.com:443"), root, QStringLiteral("https://api.example.com")},
      {QStringLiteral("https://api.example.com/v1"), root, std::nullopt},
      {QStringLiteral("https://api.example.com/v1"), any, QStringLiteral("https://api.example.com")},
      {QStringLiteral("http://example.com"), root, std::nullopt},
      {QStringLiteral("https://user:pw@example.com"), root, std::nullopt},
      {QStringLiteral("https://example.com/?q=1"), any, std::nullopt},
      {QStringLiteral("https://example.com/#top"), any, std::nullopt},
      {QStringLiteral("ftp://example.com"), root, std::nullopt},
      {QStringLiteral("http://localhost:8787"), root, QStringLiteral("http://localhost:8787")},
      {QStringLiteral("http://127.0.0.1:8787"), root, QStringLiteral("http://127.0.0.1:8787")},
      {QStringLiteral("http://[::1]:8787"), root, QStringLiteral("http://[::1]:8787")},
      {QStringLiteral("not a url"), root, std::nullopt},
      {QString(), root, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BackendOrigin::check(c.text, c.path), c.origin) << c.text.toStdString();
  }
}

}  // namespace

namespace {

using varnel::pages::AppearanceRules;
using varnel::pages::TextSizeSteps;

// Either condition is enough to stack the options. At factor 1.0 the width limit lies between 359
// and 360; at width 800 the text limit lies between 1.42 and 1.43.
TEST(AppearanceRulesTest, ThemeOptionsStackWhenNarrowOrWithLargeText) {
  const struct {
    int width;
    double factor;
    bool compact;
  } cases[] = {{359, 1.0, true}, {360, 1.0, false}, {800, 1.43, true}, {800, 1.42, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(AppearanceRules::compactThemeOptions(c.width, c.factor), c.compact)
        << c.width << " " << c.factor;
  }
}

TEST(AppearanceRulesTest, AnUnknownWallpaperShowsPaper) {
  EXPECT_EQ(AppearanceRules::wallpaperName(QStringLiteral("no-such-wallpaper")), QStringLiteral("Paper"));
  EXPECT_EQ(AppearanceRules::accentName(0xFF5748FF), QStringLiteral("Violet"));
}

// Step n stands for 85 + 5n percent, so step 3 is 100 and step 9 is 130. kSteps is the highest
// step and not the number of positions, which is why the loop includes it.
TEST(TextSizeStepsTest, TheSliderOnlyGivesWholeFivePercentSteps) {
  QList<int> percents;
  for (int step = 0; step <= TextSizeSteps::kSteps; ++step) {
    const double value = TextSizeSteps::value(step);
    percents << TextSizeSteps::percent(value);
    // Going from step to factor and back must give the same step, or the slider would move by
    // itself when a stored size is shown.
    EXPECT_EQ(TextSizeSteps::step(value), step);
  }
  EXPECT_EQ(percents, (QList<int>{85, 90, 95, 100, 105, 110, 115, 120, 125, 130}));
  EXPECT_EQ(TextSizeSteps::value(3), 1.0);
  // Out-of-range factors end on the last step. NaN compares false with every number, so a range
  // check alone may miss it; it has to give step 0.
  EXPECT_EQ(TextSizeSteps::step(2.0), TextSizeSteps::kSteps);
  EXPECT_EQ(TextSizeSteps::step(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace

namespace {

// The text shows 5 minus the used requests: 3 used leaves 2. With 7 used the difference would be
// -2, and the text stays at 0.
TEST(AccountSectionTest, GuestAllowanceNeverGoesBelowZero) {
  const std::pair<int, QString> cases[] = {{0, QStringLiteral("5 of 5 guest AI requests left")},
                                           {3, QStringLiteral("2 of 5 guest AI requests left")},
                                           {5, QStringLiteral("0 of 5 guest AI requests left")},
                                           {7, QStringLiteral("0 of 5 guest AI requests left")}};
  for (const auto& [used, text] : cases) {
    EXPECT_EQ(varnel::pages::AccountSection::guestAllowance(used), text);
  }
}

}  // namespace
