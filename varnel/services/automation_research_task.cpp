/*
 * Derives updated copies of a research task and converts tasks to and from JSON. copyWith leaves
 * the original untouched and applies a status together with a set of changes, so a caller replaces
 * its record with the result. Times are converted to UTC only when written; reading keeps them as
 * parsed.
 */
#include "varnel/services/automation_research_task.h"

#include "varnel/services/automation_reading.h"

namespace varnel::services {

namespace ar = automation_reading;

namespace {

// Normalizes a time to UTC, so 09:00 at +02:00 is written as 07:00 UTC; an empty optional becomes
// null.
foundation::Json utcTime(const std::optional<foundation::Time>& time) {
  return ar::nullableTime(time ? std::optional(time->toUtc()) : std::nullopt);
}

}  // namespace

AutomationResearchTask AutomationResearchTask::copyWith(AutomationStatus newStatus,
                                                        const AutomationResearchTaskChanges& changes) const {
  // Starting from a full copy carries over the fields that the changes cannot express.
  AutomationResearchTask copy = *this;
  copy.status = newStatus;
  // With an old token "a", a given "b" yields "b", nothing given keeps "a", and the clear flag
  // empties it even if "b" is given too.
  copy.executionToken = ar::changed(executionToken, changes.executionToken, changes.clearExecutionToken);
  copy.startedAt = ar::changed(startedAt, changes.startedAt, changes.clearStartedAt);
  copy.completedAt = ar::changed(completedAt, changes.completedAt, changes.clearCompletedAt);
  copy.output = ar::changed(output, changes.output, changes.clearOutput);
  copy.lastError = ar::changed(lastError, changes.lastError, changes.clearLastError);
  // Sources have no clear flag: an absent list keeps the old one, and a present but empty list
  // removes them.
  if (changes.sources) copy.sources = *changes.sources;
  return copy;
}

foundation::Json AutomationResearchTask::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["title"] = ar::text(title);
  json["request"] = ar::text(request);
  json["dueAt"] = utcTime(dueAt);
  json["url"] = ar::nullableText(url);
  json["status"] = ar::text(automationStatusName(status));
  json["executionToken"] = ar::nullableText(executionToken);
  json["startedAt"] = utcTime(startedAt);
  json["completedAt"] = utcTime(completedAt);
  json["output"] = ar::nullableText(output);
  json["sources"] = ar::textList(sources);
  json["lastError"] = ar::nullableText(lastError);
  return json;
}

AutomationResearchTask AutomationResearchTask::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  // A missing or unknown status falls back to error below, so a damaged record does not come back
  // as scheduled.
  const QString statusName = ar::enumerationName(json, "status").value_or(QString());
  return AutomationResearchTask{
      .id = ar::requiredText(json, "id"),
      .title = ar::requiredText(json, "title"),
      .request = ar::requiredText(json, "request"),
      .dueAt = ar::requiredTime(json, "dueAt"),
      .url = ar::optionalText(json, "url"),
      .status = automationStatusFromName(statusName).value_or(AutomationStatus::error),
      .executionToken = ar::optionalText(json, "executionToken"),
      .startedAt = ar::optionalTime(json, "startedAt"),
      .completedAt = ar::optionalTime(json, "completedAt"),
      .output = ar::optionalText(json, "output"),
      .sources = ar::textList(json, "sources"),
      .lastError = ar::optionalText(json, "lastError"),
  };
}

}  // namespace varnel::services
