/*
 * Decides whether an automation record is fit to be kept: a check returns quietly or throws
 * FormatError at the first rule that fails, so the order of the tests decides which sentence the
 * user sees. Research tasks, workflows and workflow steps begin with the shared identity check,
 * and pages go through the shared URL check. The records are only read, never trimmed or repaired.
 */
#include "varnel/services/automation_validation.h"

#include "foundation/errors.h"
#include "varnel/services/automation_id.h"

namespace varnel::services::automation_validation {

namespace {

constexpr qsizetype kMaxTitle = 160;
constexpr qsizetype kMaxRequest = 2000;
constexpr qsizetype kMaxUrl = 2048;
constexpr qsizetype kMaxOutput = 16000;
constexpr qsizetype kMaxSources = 50;
constexpr qsizetype kMaxSteps = 100;

[[noreturn]] void fail(const char* message) { throw foundation::FormatError(QString::fromUtf8(message)); }

bool blank(const QString& text) { return text.trimmed().isEmpty(); }

// A status not listed here, such as idle or notified, is refused, and so is one newly added to the
// enum until it gets a case.
bool isResearchStatus(AutomationStatus status) {
  switch (status) {
    case AutomationStatus::scheduled:
    case AutomationStatus::checking:
    case AutomationStatus::complete:
    case AutomationStatus::error:
    case AutomationStatus::paused:
      return true;
    default:
      return false;
  }
}

void checkStep(const AutomationWorkflowStep& step) {
  checkIdentity(step.id, step.label);
  checkUrl(step.url);
  // A request is judged on aiRequest steps alone; on other actions it passes whatever it holds.
  if (step.action != AutomationWorkflowAction::aiRequest) return;
  if (!step.request || blank(*step.request) || step.request->size() > kMaxRequest) {
    fail("An AI workflow needs a request of up to 2000 characters.");
  }
}

}  // namespace

void checkIdentity(const QString& id, const QString& name) {
  if (id.isEmpty() || blank(name)) fail("A saved item needs an ID and a name.");
}

void checkUrl(const QString& url) {
  if (!isAutomationUrl(url)) fail("Use an HTTP or HTTPS page URL without credentials.");
}

void checkResearchTask(const AutomationResearchTask& task) {
  checkIdentity(task.id, task.title);
  // QString::size counts UTF-16 units, so an emoji outside the basic plane uses up two of the 160.
  if (task.title.size() > kMaxTitle || blank(task.request) || task.request.size() > kMaxRequest) {
    fail("Use a title of up to 160 characters and a research request of up to 2000 characters.");
  }
  if (task.url) {
    checkUrl(*task.url);
    if (task.url->size() > kMaxUrl) fail("The research URL is too long.");
  }
  if (!isResearchStatus(task.status)) fail("Invalid research task status.");
  if (task.output && (blank(*task.output) || task.output->size() > kMaxOutput)) {
    fail("Research output must contain 1–16000 characters.");
  }
  // A present answer was already found not blank above, so testing for presence is enough here.
  if (task.status == AutomationStatus::complete && (!task.output || !task.completedAt)) {
    fail("Completed research needs a saved answer and completion time.");
  }
  if (task.status == AutomationStatus::checking && (!task.executionToken || !task.startedAt)) {
    fail("Running research needs a saved execution claim.");
  }
  if (task.sources.size() > kMaxSources) fail("Research sources must be HTTP or HTTPS page URLs.");
  for (const QString& source : task.sources) {
    if (source.size() > kMaxUrl || !isAutomationUrl(source))
      fail("Research sources must be HTTP or HTTPS page URLs.");
  }
}

void checkWorkflow(const AutomationWorkflow& workflow) {
  checkIdentity(workflow.id, workflow.name);
  const qsizetype steps = workflow.steps.size();
  // The checkpoint may equal the step count: with 3 steps, 0 to 3 pass, and 3 means that no step
  // is left to run.
  if (steps < 1 || steps > kMaxSteps || workflow.nextStep < 0 || workflow.nextStep > steps) {
    fail("A workflow needs 1–100 steps and a valid checkpoint.");
  }
  for (const AutomationWorkflowStep& step : workflow.steps) checkStep(step);
}

}  // namespace varnel::services::automation_validation
