#pragma once

#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <optional>

namespace varnel {

struct PrivacySettingsChanges {
  std::optional<bool> recordHistory{};
  std::optional<bool> showRecentBrowsing{};
  std::optional<bool> cloudAiEnabled{};
  std::optional<bool> sharePageContext{};
  std::optional<bool> rememberAiChats{};
  std::optional<bool> allowPrivateAi{};
  std::optional<bool> shareSelectedText{};
  std::optional<bool> shareUploadedFiles{};
  std::optional<bool> shareBrowsingContext{};
  std::optional<bool> searchSuggestionsEnabled{};
  std::optional<bool> remoteFaviconsEnabled{};
  std::optional<qint64> aiConsentVersion{};
  std::optional<QString> consentUpdatedAt{};
  std::optional<QString> region{};
  std::optional<bool> backendEnabled{};
  std::optional<bool> googleTranslationEnabled{};
  std::optional<bool> searchMeasurementEnabled{};
};

// The user's privacy switches. The defaults are those of a user who never changed anything.
struct PrivacySettings {
  bool recordHistory = true;
  bool showRecentBrowsing = true;
  bool cloudAiEnabled = true;
  bool sharePageContext = false;
  bool rememberAiChats = true;
  bool allowPrivateAi = false;
  bool shareSelectedText = false;
  bool shareUploadedFiles = false;
  bool shareBrowsingContext = false;
  bool searchSuggestionsEnabled = false;
  bool remoteFaviconsEnabled = false;
  // Version of the AI privacy notice the user acknowledged; the current notice is version 1.
  qint64 aiConsentVersion = 0;
  // UTC ISO-8601 text ending in "Z".
  std::optional<QString> consentUpdatedAt{};
  // Empty, "India", "EU/EEA", "United Kingdom", "California, US" or "Other".
  QString region{};
  bool backendEnabled = false;
  bool googleTranslationEnabled = false;
  bool searchMeasurementEnabled = false;

  // The consent time cannot be made absent again through a copy.
  PrivacySettings copyWith(const PrivacySettingsChanges& changes) const;

  // All 17 keys, in field order.
  nlohmann::ordered_json toMap() const;
  // Absent or null keys take their defaults; a value of another JSON type fails the whole read with
  // FormatError. Unknown keys are ignored.
  static PrivacySettings fromMap(const nlohmann::ordered_json& map);
};

}  // namespace varnel
