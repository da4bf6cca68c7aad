/*
 * Carries a watch between memory and JSON and derives the updated watch after a check. copyWith
 * returns a new value and leaves the original alone, so a caller can prepare a result and still
 * drop it. toJson and fromJson share their keys, and fromJson fills in defaults for settings that
 * may be missing, so a field added to the struct needs a line in both.
 */
#include "varnel/services/automation_watch.h"

#include "varnel/services/automation_reading.h"

namespace varnel::services {

namespace ar = automation_reading;

// Starts from a full copy, so the settings, and any field added later, carry over without being
// named here. The status has no way to say "keep": the caller passes it each time.
AutomationWatch AutomationWatch::copyWith(AutomationStatus newStatus,
                                          const AutomationWatchChanges& changes) const {
  AutomationWatch copy = *this;
  copy.status = newStatus;
  // From here on each result goes through the same three-way choice of old value, new value and
  // clear flag. With a stored price of 20, a change to 15 gives 15, no change gives 20, and the
  // clear flag gives none, even next to a 15.
  copy.lastCheckedAt = ar::changed(lastCheckedAt, changes.lastCheckedAt, changes.clearLastCheckedAt);
  copy.nextCheckAt = ar::changed(nextCheckAt, changes.nextCheckAt, changes.clearNextCheckAt);
  copy.lastValue = ar::changed(lastValue, changes.lastValue, changes.clearLastValue);
  copy.lastFingerprint = ar::changed(lastFingerprint, changes.lastFingerprint, changes.clearLastFingerprint);
  copy.lastNotificationFingerprint =
      ar::changed(lastNotificationFingerprint, changes.lastNotificationFingerprint,
                  changes.clearLastNotificationFingerprint);
  copy.lastError = ar::changed(lastError, changes.lastError, changes.clearLastError);
  copy.observedPrice = ar::changed(observedPrice, changes.observedPrice, changes.clearObservedPrice);
  copy.observedAvailable =
      ar::changed(observedAvailable, changes.observedAvailable, changes.clearObservedAvailable);
  return copy;
}

foundation::Json AutomationWatch::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["name"] = ar::text(name);
  json["url"] = ar::text(url);
  json["kind"] = ar::text(automationWatchKindName(kind));
  json["selector"] = ar::text(selector);
  json["intervalMinutes"] = static_cast<std::int64_t>(intervalMinutes);
  json["enabled"] = enabled;
  // The key is written even when the optional is empty, so the object has the same set of keys for
  // every watch.
  json["targetPrice"] = ar::nullableNumber(targetPrice);
  json["expectedText"] = ar::nullableText(expectedText);
  json["currency"] = ar::nullableText(currency);
  json["status"] = ar::text(automationStatusName(status));
  json["lastCheckedAt"] = ar::nullableTime(lastCheckedAt);
  json["nextCheckAt"] = ar::nullableTime(nextCheckAt);
  json["lastValue"] = ar::nullableText(lastValue);
  json["lastFingerprint"] = ar::nullableText(lastFingerprint);
  json["lastNotificationFingerprint"] = ar::nullableText(lastNotificationFingerprint);
  json["lastError"] = ar::nullableText(lastError);
  json["observedPrice"] = ar::nullableNumber(observedPrice);
  json["observedAvailable"] = ar::nullableBool(observedAvailable);
  return json;
}

AutomationWatch AutomationWatch::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  // A kind or status the lookups below do not recognise does not fail the read: the watch becomes
  // a pageChange watch, or a scheduled one.
  const QString kindName = ar::enumerationName(json, "kind").value_or(QString());
  const QString statusName = ar::enumerationName(json, "status").value_or(QString());
  // Designated initializers must follow the order in which the struct declares its fields, so
  // moving a field in the header means moving it here. The fallbacks of 60 minutes and enabled
  // repeat the struct's own defaults.
  return AutomationWatch{
      .id = ar::requiredText(json, "id"),
      .name = ar::requiredText(json, "name"),
      .url = ar::requiredText(json, "url"),
      .kind = automationWatchKindFromName(kindName).value_or(AutomationWatchKind::pageChange),
      .selector = ar::textOr(json, "selector", {}),
      .intervalMinutes = ar::integerOr(json, "intervalMinutes", 60),
      .enabled = ar::boolOr(json, "enabled", true),
      .targetPrice = ar::optionalNumber(json, "targetPrice"),
      .expectedText = ar::optionalText(json, "expectedText"),
      .currency = ar::optionalText(json, "currency"),
      .status = automationStatusFromName(statusName).value_or(AutomationStatus::scheduled),
      .lastCheckedAt = ar::optionalTime(json, "lastCheckedAt"),
      .nextCheckAt = ar::optionalTime(json, "nextCheckAt"),
      .lastValue = ar::optionalText(json, "lastValue"),
      .lastFingerprint = ar::optionalText(json, "lastFingerprint"),
      .lastNotificationFingerprint = ar::optionalText(json, "lastNotificationFingerprint"),
      .lastError = ar::optionalText(json, "lastError"),
      .observedPrice = ar::optionalNumber(json, "observedPrice"),
      .observedAvailable = ar::optionalBool(json, "observedAvailable"),
  };
}

}  // namespace varnel::services
