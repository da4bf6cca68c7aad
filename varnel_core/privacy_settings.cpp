/*
 * Copies privacy settings with chosen changes and moves them to and from a JSON object. A change
 * set carries only what is to differ; what it leaves empty comes from the current object, which
 * itself stays as it was. Writing puts out each field, and reading fills gaps from a
 * default-constructed object, so a map written before a field existed still loads. The key strings
 * tie the two directions together: a key spelled differently on one side would read back as its
 * default without an error.
 */
#include "varnel_core/privacy_settings.h"

#include "varnel_core/json_fields.h"

namespace varnel {

namespace jf = json_fields;

PrivacySettings PrivacySettings::copyWith(const PrivacySettingsChanges& c) const {
  PrivacySettings copy = *this;
  // Presence decides, not the value: a given false replaces a true here, and only an empty
  // optional keeps the current setting.
  copy.recordHistory = c.recordHistory.value_or(recordHistory);
  copy.showRecentBrowsing = c.showRecentBrowsing.value_or(showRecentBrowsing);
  copy.cloudAiEnabled = c.cloudAiEnabled.value_or(cloudAiEnabled);
  copy.sharePageContext = c.sharePageContext.value_or(sharePageContext);
  copy.rememberAiChats = c.rememberAiChats.value_or(rememberAiChats);
  copy.allowPrivateAi = c.allowPrivateAi.value_or(allowPrivateAi);
  copy.shareSelectedText = c.shareSelectedText.value_or(shareSelectedText);
  copy.shareUploadedFiles = c.shareUploadedFiles.value_or(shareUploadedFiles);
  copy.shareBrowsingContext = c.shareBrowsingContext.value_or(shareBrowsingContext);
  copy.searchSuggestionsEnabled = c.searchSuggestionsEnabled.value_or(searchSuggestionsEnabled);
  copy.remoteFaviconsEnabled = c.remoteFaviconsEnabled.value_or(remoteFaviconsEnabled);
  copy.aiConsentVersion = c.aiConsentVersion.value_or(aiConsentVersion);
  // The field is itself optional, so value_or on the change would yield a plain text and could not
  // fall back to an absent time.
  if (c.consentUpdatedAt) copy.consentUpdatedAt = c.consentUpdatedAt;
  // An empty region counts as a given value and clears the old one.
  copy.region = c.region.value_or(region);
  copy.backendEnabled = c.backendEnabled.value_or(backendEnabled);
  copy.googleTranslationEnabled = c.googleTranslationEnabled.value_or(googleTranslationEnabled);
  copy.searchMeasurementEnabled = c.searchMeasurementEnabled.value_or(searchMeasurementEnabled);
  return copy;
}

nlohmann::ordered_json PrivacySettings::toMap() const {
  nlohmann::ordered_json map = nlohmann::ordered_json::object();
  map["recordHistory"] = recordHistory;
  map["showRecentBrowsing"] = showRecentBrowsing;
  map["cloudAiEnabled"] = cloudAiEnabled;
  map["sharePageContext"] = sharePageContext;
  map["rememberAiChats"] = rememberAiChats;
  map["allowPrivateAi"] = allowPrivateAi;
  map["shareSelectedText"] = shareSelectedText;
  map["shareUploadedFiles"] = shareUploadedFiles;
  map["shareBrowsingContext"] = shareBrowsingContext;
  map["searchSuggestionsEnabled"] = searchSuggestionsEnabled;
  map["remoteFaviconsEnabled"] = remoteFaviconsEnabled;
  // Cast to the standard 64-bit type, which qint64 need not be: on some platforms one is long and
  // the other long long.
  map["aiConsentVersion"] = static_cast<std::int64_t>(aiConsentVersion);
  // Null when absent, which optionalText in fromMap turns back into an absent time.
  map["consentUpdatedAt"] = jf::nullableText(consentUpdatedAt);
  map["region"] = jf::text(region);
  map["backendEnabled"] = backendEnabled;
  map["googleTranslationEnabled"] = googleTranslationEnabled;
  map["searchMeasurementEnabled"] = searchMeasurementEnabled;
  return map;
}

PrivacySettings PrivacySettings::fromMap(const nlohmann::ordered_json& map) {
  foundation::requireObjectValue(map);
  // Supplies the fallbacks, so a default changed in the struct applies to reading as well.
  const PrivacySettings defaults;
  // Designated initializers must keep the order in which the struct declares its fields.
  return PrivacySettings{
      .recordHistory = jf::boolOr(map, "recordHistory", defaults.recordHistory),
      .showRecentBrowsing = jf::boolOr(map, "showRecentBrowsing", defaults.showRecentBrowsing),
      .cloudAiEnabled = jf::boolOr(map, "cloudAiEnabled", defaults.cloudAiEnabled),
      .sharePageContext = jf::boolOr(map, "sharePageContext", defaults.sharePageContext),
      .rememberAiChats = jf::boolOr(map, "rememberAiChats", defaults.rememberAiChats),
      .allowPrivateAi = jf::boolOr(map, "allowPrivateAi", defaults.allowPrivateAi),
      .shareSelectedText = jf::boolOr(map, "shareSelectedText", defaults.shareSelectedText),
      .shareUploadedFiles = jf::boolOr(map, "shareUploadedFiles", defaults.shareUploadedFiles),
      .shareBrowsingContext = jf::boolOr(map, "shareBrowsingContext", defaults.shareBrowsingContext),
      .searchSuggestionsEnabled =
          jf::boolOr(map, "searchSuggestionsEnabled", defaults.searchSuggestionsEnabled),
      .remoteFaviconsEnabled = jf::boolOr(map, "remoteFaviconsEnabled", defaults.remoteFaviconsEnabled),
      .aiConsentVersion = jf::integerOr(map, "aiConsentVersion", defaults.aiConsentVersion),
      .consentUpdatedAt = jf::optionalText(map, "consentUpdatedAt"),
      .region = jf::textOr(map, "region", defaults.region),
      .backendEnabled = jf::boolOr(map, "backendEnabled", defaults.backendEnabled),
      .googleTranslationEnabled =
          jf::boolOr(map, "googleTranslationEnabled", defaults.googleTranslationEnabled),
      .searchMeasurementEnabled =
          jf::boolOr(map, "searchMeasurementEnabled", defaults.searchMeasurementEnabled),
  };
}

}  // namespace varnel
