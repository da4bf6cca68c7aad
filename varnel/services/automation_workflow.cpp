/*
 * Carries a workflow and its steps between memory and JSON and derives the updated workflow as a
 * run moves on. The steps are converted by AutomationWorkflowStep, and their order matters because
 * nextStep is an index into the list. copyWith leaves the original untouched.
 */
#include "varnel/services/automation_workflow.h"

#include "varnel/services/automation_reading.h"

namespace varnel::services {

namespace ar = automation_reading;

AutomationWorkflow AutomationWorkflow::copyWith(const AutomationWorkflowChanges& changes) const {
  AutomationWorkflow copy = *this;
  // A present but empty list replaces the steps; only an absent one keeps them.
  if (changes.steps) copy.steps = *changes.steps;
  copy.nextStep = changes.nextStep.value_or(nextStep);
  copy.status = changes.status.value_or(status);
  // The time and error go through the clear flags, while the other fields use value_or and so can
  // be replaced but not emptied.
  copy.lastRunAt = ar::changed(lastRunAt, changes.lastRunAt, changes.clearLastRunAt);
  copy.lastError = ar::changed(lastError, changes.lastError, changes.clearLastError);
  copy.runCount = changes.runCount.value_or(runCount);
  return copy;
}

foundation::Json AutomationWorkflow::toJson() const {
  foundation::Json stepList = foundation::Json::array();
  for (const AutomationWorkflowStep& step : steps) stepList.push_back(step.toJson());
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["name"] = ar::text(name);
  json["steps"] = std::move(stepList);
  json["nextStep"] = static_cast<std::int64_t>(nextStep);
  json["status"] = ar::text(automationStatusName(status));
  json["lastRunAt"] = ar::nullableTime(lastRunAt);
  json["lastError"] = ar::nullableText(lastError);
  json["runCount"] = static_cast<std::int64_t>(runCount);
  json["request"] = ar::nullableText(request);
  return json;
}

AutomationWorkflow AutomationWorkflow::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  AutomationWorkflow workflow{
      .id = ar::requiredText(json, "id"),
      .name = ar::requiredText(json, "name"),
  };
  // Appending in stored order keeps nextStep pointing at the same step as when it was saved.
  for (const foundation::Json& step : ar::objectList(json, "steps")) {
    workflow.steps.append(AutomationWorkflowStep::fromJson(step));
  }
  const QString statusName = ar::enumerationName(json, "status").value_or(QString());
  // The checkpoint is taken as stored; checkWorkflow is what compares it with the number of steps.
  workflow.nextStep = ar::integerOr(json, "nextStep", 0);
  workflow.status = automationStatusFromName(statusName).value_or(AutomationStatus::idle);
  workflow.lastRunAt = ar::optionalTime(json, "lastRunAt");
  workflow.lastError = ar::optionalText(json, "lastError");
  workflow.runCount = ar::integerOr(json, "runCount", 0);
  workflow.request = ar::optionalText(json, "request");
  return workflow;
}

}  // namespace varnel::services
