/*
 * Checks how privacy settings are read from a JSON object, written back and copied. One helper
 * holds the expected default of every setting and is used both for empty input and to show that a
 * single stored switch leaves the others alone. Missing keys, nulls and unknown keys are harmless,
 * but one value of the wrong type fails the whole read, so no half-read settings come back.
 */
#include "record_test_support.h"

#include "foundation/errors.h"
#include "varnel_core/privacy_settings.h"

using varnel::PrivacySettings;

namespace {

// Covers all 17 settings. Recording history, showing recent browsing, cloud AI and remembering
// chats start on, and every other switch starts off. A new setting needs its line here, or a wrong
// default would go unnoticed.
void expectDefaults(const PrivacySettings& s) {
  EXPECT_TRUE(s.recordHistory);
  EXPECT_TRUE(s.showRecentBrowsing);
  EXPECT_TRUE(s.cloudAiEnabled);
  EXPECT_FALSE(s.sharePageContext);
  EXPECT_TRUE(s.rememberAiChats);
  EXPECT_FALSE(s.allowPrivateAi);
  EXPECT_FALSE(s.shareSelectedText);
  EXPECT_FALSE(s.shareUploadedFiles);
  EXPECT_FALSE(s.shareBrowsingContext);
  EXPECT_FALSE(s.searchSuggestionsEnabled);
  EXPECT_FALSE(s.remoteFaviconsEnabled);
  EXPECT_EQ(s.aiConsentVersion, 0);
  EXPECT_FALSE(s.consentUpdatedAt.has_value());
  EXPECT_EQ(s.region, "");
  EXPECT_FALSE(s.backendEnabled);
  EXPECT_FALSE(s.googleTranslationEnabled);
  EXPECT_FALSE(s.searchMeasurementEnabled);
}

TEST(PrivacySettingsMap, AnEmptyObjectAndNullsReadAsTheDefaults) {
  expectDefaults(PrivacySettings::fromMap(test::json("{}")));
  expectDefaults(PrivacySettings::fromMap(test::json(
      R"({"consentUpdatedAt":null,"region":null,"recordHistory":null,"aiConsentVersion":null,"other":5})")));
}

TEST(PrivacySettingsMap, OneStoredSwitchChangesOnlyItself) {
  const PrivacySettings settings = PrivacySettings::fromMap(test::json(R"({"cloudAiEnabled":false})"));
  EXPECT_FALSE(settings.cloudAiEnabled);
  // Putting the one changed switch back must give the full set of defaults, which proves that the
  // read touched nothing else.
  expectDefaults(settings.copyWith({.cloudAiEnabled = true}));
}

struct WrongTypeCase {
  const char* name;
  const char* json;
};

class PrivacySettingsWrongType : public ::testing::TestWithParam<WrongTypeCase> {};

TEST_P(PrivacySettingsWrongType, FailsTheWholeRead) {
  EXPECT_THROW(PrivacySettings::fromMap(test::json(GetParam().json)), foundation::FormatError);
}

// The version must be written as an integer: 1.0 is refused although it equals 1. Neither 0 nor
// "true" is taken as a boolean. The last row is valid JSON, but an array and not an object.
INSTANTIATE_TEST_SUITE_P(Cases, PrivacySettingsWrongType,
                         ::testing::Values(WrongTypeCase{"boolAsText", R"({"recordHistory":"true"})"},
                                           WrongTypeCase{"boolAsNumber", R"({"rememberAiChats":0})"},
                                           WrongTypeCase{"versionAsFraction", R"({"aiConsentVersion":1.0})"},
                                           WrongTypeCase{"versionAsText", R"({"aiConsentVersion":"1"})"},
                                           WrongTypeCase{"regionAsBool", R"({"region":false})"},
                                           WrongTypeCase{"consentAsNumber", R"({"consentUpdatedAt":5})"},
                                           WrongTypeCase{"notAnObject", R"([])"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrivacySettingsMap, WritesAll17KeysInOrderAndReadsThemBack) {
  const PrivacySettings settings = PrivacySettings{}.copyWith({
      .sharePageContext = true,
      .rememberAiChats = false,
      .aiConsentVersion = 1,
      .consentUpdatedAt = QString("2024-05-01T10:00:00.000Z"),
      .region = QString("EU/EEA"),
      .searchMeasurementEnabled = true,
  });
  // Six values differ from a fresh object. The rest are written too, so the text holds every key
  // whether or not the user changed it.
  EXPECT_EQ(
      foundation::dumpJson(settings.toMap()),
      R"({"recordHistory":true,"showRecentBrowsing":true,"cloudAiEnabled":true,"sharePageContext":true,)"
      R"("rememberAiChats":false,"allowPrivateAi":false,"shareSelectedText":false,"shareUploadedFiles":false,)"
      R"("shareBrowsingContext":false,"searchSuggestionsEnabled":false,"remoteFaviconsEnabled":false,)"
      R"("aiConsentVersion":1,"consentUpdatedAt":"2024-05-01T10:00:00.000Z","region":"EU/EEA",)"
      R"("backendEnabled":false,"googleTranslationEnabled":false,"searchMeasurementEnabled":true})");
  const PrivacySettings back = PrivacySettings::fromMap(settings.toMap());
  // Comparing the two texts checks all the fields at once, without a list that has to be kept up
  // to date.
  EXPECT_EQ(foundation::dumpJson(back.toMap()), foundation::dumpJson(settings.toMap()));
}

TEST(PrivacySettingsCopy, CannotClearTheConsentTime) {
  const PrivacySettings consented = PrivacySettings{}.copyWith({.consentUpdatedAt = QString("t")});
  // A change that leaves the consent time out keeps it, and "t" shows that a copy holds the time
  // as plain text without parsing it.
  EXPECT_EQ(consented.copyWith({.region = QString("India")}).consentUpdatedAt, QString("t"));
}

}  // namespace
