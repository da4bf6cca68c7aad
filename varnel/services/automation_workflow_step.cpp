/*
 * Carries one workflow step between memory and JSON and marks it as started. The execution token,
 * start time and output are saved with the step's settings, so the state of an attempt can be read
 * back with the workflow. A step read back with its token keeps that token when it is started
 * again.
 */
#include "varnel/services/automation_workflow_step.h"

#include "varnel/services/automation_id.h"
#include "varnel/services/automation_reading.h"

namespace varnel::services {

namespace ar = automation_reading;

AutomationWorkflowStep AutomationWorkflowStep::started(const foundation::Time& at) const {
  AutomationWorkflowStep copy = *this;
  // The start time is replaced on a restart too: a step begun at 9:00 and resumed at 9:30 shows
  // 9:30 but keeps its token.
  copy.startedAt = at;
  // Only a step without a claim gets a fresh ID; replacing an existing one would make the resumed
  // attempt look like a new one.
  if (!copy.executionToken) copy.executionToken = newAutomationId();
  return copy;
}

foundation::Json AutomationWorkflowStep::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["id"] = ar::text(id);
  json["label"] = ar::text(label);
  json["action"] = ar::text(automationWorkflowActionName(action));
  json["url"] = ar::text(url);
  json["selector"] = ar::text(selector);
  json["expectedText"] = ar::nullableText(expectedText);
  json["collectionId"] = ar::nullableText(collectionId);
  json["draftId"] = ar::nullableText(draftId);
  json["request"] = ar::nullableText(request);
  json["output"] = ar::nullableText(output);
  json["executionToken"] = ar::nullableText(executionToken);
  json["startedAt"] = ar::nullableTime(startedAt);
  json["completedAt"] = ar::nullableTime(completedAt);
  return json;
}

AutomationWorkflowStep AutomationWorkflowStep::fromJson(const foundation::Json& json) {
  foundation::requireObjectValue(json);
  // An action the lookup below does not recognise turns into navigate instead of failing the read.
  const QString actionName = ar::enumerationName(json, "action").value_or(QString());
  return AutomationWorkflowStep{
      .id = ar::requiredText(json, "id"),
      .label = ar::requiredText(json, "label"),
      .action = automationWorkflowActionFromName(actionName).value_or(AutomationWorkflowAction::navigate),
      .url = ar::requiredText(json, "url"),
      .selector = ar::textOr(json, "selector", {}),
      .expectedText = ar::optionalText(json, "expectedText"),
      .collectionId = ar::optionalText(json, "collectionId"),
      .draftId = ar::optionalText(json, "draftId"),
      .request = ar::optionalText(json, "request"),
      .output = ar::optionalText(json, "output"),
      .executionToken = ar::optionalText(json, "executionToken"),
      .startedAt = ar::optionalTime(json, "startedAt"),
      .completedAt = ar::optionalTime(json, "completedAt"),
  };
}

}  // namespace varnel::services
