#include "varnel/pages/settings/settings_category.h"
#include "varnel/pages/settings/translation_languages.h"

#include <gtest/gtest.h>

namespace {

using varnel::pages::settingsCategories;
using varnel::pages::SettingsCategory;

QStringList matching(const QString& query) {
  QStringList ids;
  for (const SettingsCategory& category : settingsCategories()) {
    if (category.matches(query)) ids << category.id;
  }
  return ids;
}

TEST(SettingsCategoryTest, SearchMatchesTitlesDescriptionsAndKeywordsIgnoringCaseAndSpaces) {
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
    ASSERT_EQ(ids.size(), 15);
    EXPECT_EQ(ids.front(), QStringLiteral("account"));
    EXPECT_EQ(ids.back(), QStringLiteral("about"));
  }
}

TEST(TranslationLanguagesTest, AnUnknownStoredCodeGetsAnEntryOfItsOwnAtTheEnd) {
  const auto known = varnel::pages::translationChoices(QStringLiteral("de"));
  ASSERT_EQ(known.size(), 12);
  EXPECT_EQ(known.front().label, QStringLiteral("English"));
  const auto unknown = varnel::pages::translationChoices(QStringLiteral("nl"));
  ASSERT_EQ(unknown.size(), 13);
  EXPECT_EQ(unknown.back().code, QStringLiteral("nl"));
  EXPECT_EQ(unknown.back().label, QStringLiteral("nl"));
}

}  // namespace
