/*
 * Converts a form profile to and from JSON, applying the safe-field filter both when writing and
 * when reading.
 */
#include "varnel/services/automation_profile.h"

#include "varnel/services/automation_reading.h"

namespace varnel::services {

namespace ar = automation_reading;

foundation::Json AutomationProfile::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["name"] = ar::text(name);
  json["fields"] = AutomationFormField::safeFieldsToJson(fields);
  return json;
}

// Unsafe fields vanish silently, whereas a missing id or name throws and no profile is returned.
AutomationProfile AutomationProfile::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  return AutomationProfile{
      .id = ar::requiredText(json, "id"),
      .name = ar::requiredText(json, "name"),
      .fields = AutomationFormField::safeFieldsFromJson(json, "fields"),
  };
}

// Counts the fields held in memory, whether or not toJson would write them.
QString AutomationProfile::toString() const {
  return QStringLiteral("AutomationProfile(%1, %2 private fields)").arg(id).arg(fields.size());
}

}  // namespace varnel::services
