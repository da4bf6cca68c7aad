#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace varnel {

struct BrowserProfileChanges {
  std::optional<QString> name{};
  std::optional<bool> isPrivate{};
};

// A named browsing profile.
struct BrowserProfile {
  // The id of the profile that exists when nothing is stored.
  static constexpr const char* kDefaultId = "default";

  // kDefaultId for the built-in profile, otherwise decimal milliseconds since the epoch (see newMillisId).
  QString profileId{};
  QString name{};
  bool isPrivate = false;

  BrowserProfile copyWith(const BrowserProfileChanges& changes) const;

  nlohmann::ordered_json toJson() const;
  // Strict: "profileId" and "name" must be text; "isPrivate" is false when absent.
  static BrowserProfile fromJson(const nlohmann::ordered_json& json);
};

}  // namespace varnel
