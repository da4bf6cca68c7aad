/*
 * Makes changed copies of a profile and maps it to and from JSON under three keys that writer and
 * reader must share.
 */
#include "varnel_core/browser_profile.h"

#include "varnel_core/json_fields.h"

namespace varnel {

namespace jf = json_fields;

BrowserProfile BrowserProfile::copyWith(const BrowserProfileChanges& changes) const {
  // The result is built field by field instead of from a copy, so a field added to the struct and
  // forgotten here would silently fall back to its default.
  return BrowserProfile{
      .profileId = profileId,
      .name = changes.name.value_or(name),
      .isPrivate = changes.isPrivate.value_or(isPrivate),
  };
}

nlohmann::ordered_json BrowserProfile::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["profileId"] = jf::text(profileId);
  json["name"] = jf::text(name);
  json["isPrivate"] = isPrivate;
  return json;
}

BrowserProfile BrowserProfile::fromJson(const nlohmann::ordered_json& json) {
  foundation::requireObjectValue(json);
  return BrowserProfile{
      .profileId = jf::requiredText(json, "profileId"),
      .name = jf::requiredText(json, "name"),
      .isPrivate = jf::boolOr(json, "isPrivate", false),
  };
}

}  // namespace varnel
