#pragma once

#include "varnel/services/automation_research_task.h"
#include "varnel/services/automation_workflow.h"

#include <QString>

// The checks a record passes before the automation store keeps it. Each raises FormatError with the
// sentence the user sees, from the first check that fails.
namespace varnel::services::automation_validation {

// The id must not be empty and the name (a title for reminders and research tasks) must not be blank.
void checkIdentity(const QString& id, const QString& name);
// isAutomationUrl must accept the text.
void checkUrl(const QString& url);
void checkResearchTask(const AutomationResearchTask& task);
void checkWorkflow(const AutomationWorkflow& workflow);

}  // namespace varnel::services::automation_validation
