/*
 * Converts a reminder to and from JSON. The status travels by name, and the due time is written as
 * it stands, without conversion to UTC.
 */
#include "varnel/services/automation_reminder.h"

#include "varnel/services/automation_reading.h"

namespace varnel::services {

namespace ar = automation_reading;

foundation::Json AutomationReminder::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["title"] = ar::text(title);
  json["url"] = ar::nullableText(url);
  json["dueAt"] = ar::time(dueAt);
  json["enabled"] = enabled;
  json["status"] = ar::text(automationStatusName(status));
  json["lastFiredAt"] = ar::nullableTime(lastFiredAt);
  json["lastError"] = ar::nullableText(lastError);
  return json;
}

AutomationReminder AutomationReminder::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  // A status that is missing, of another type or unknown ends up as scheduled through the two
  // fallbacks.
  const QString statusName = ar::enumerationName(json, "status").value_or(QString());
  // The two times differ in strictness: an unreadable "dueAt" throws, since a reminder cannot do
  // without it, while an unreadable "lastFiredAt" just becomes empty. An absent "enabled" counts
  // as true.
  return AutomationReminder{
      .id = ar::requiredText(json, "id"),
      .title = ar::requiredText(json, "title"),
      .url = ar::optionalText(json, "url"),
      .dueAt = ar::requiredTime(json, "dueAt"),
      .enabled = ar::boolOr(json, "enabled", true),
      .status = automationStatusFromName(statusName).value_or(AutomationStatus::scheduled),
      .lastFiredAt = ar::optionalTime(json, "lastFiredAt"),
      .lastError = ar::optionalText(json, "lastError"),
  };
}

}  // namespace varnel::services
