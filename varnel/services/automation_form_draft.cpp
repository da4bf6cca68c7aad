/*
 * Converts a form draft to and from JSON, sending its fields through the same safe-field filter in
 * both directions.
 */
#include "varnel/services/automation_form_draft.h"

#include "varnel/services/automation_reading.h"

namespace varnel::services {

namespace ar = automation_reading;

foundation::Json AutomationFormDraft::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["name"] = ar::text(name);
  json["url"] = ar::text(url);
  json["updatedAt"] = ar::time(updatedAt);
  json["fields"] = AutomationFormField::safeFieldsToJson(fields);
  return json;
}

// A missing field list gives a draft without fields, but a listed object without text under "name"
// or "value" fails the whole draft, because it is parsed before it is filtered.
AutomationFormDraft AutomationFormDraft::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  return AutomationFormDraft{
      .id = ar::requiredText(json, "id"),
      .name = ar::requiredText(json, "name"),
      .url = ar::requiredText(json, "url"),
      .updatedAt = ar::requiredTime(json, "updatedAt"),
      .fields = AutomationFormField::safeFieldsFromJson(json, "fields"),
  };
}

QString AutomationFormDraft::toString() const {
  // The count covers the fields held in memory, including those toJson would leave out.
  return QStringLiteral("AutomationFormDraft(%1, %2 private fields)").arg(id).arg(fields.size());
}

}  // namespace varnel::services
