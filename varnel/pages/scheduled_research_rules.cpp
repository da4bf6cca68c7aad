/*
 * Holds the rules behind the scheduled research page as plain functions that keep no state of
 * their own. taskFrom() checks nothing itself, so a draft has to pass validate() before it is
 * turned into a task. The functions that choose a due time or the picker's days take `now` from
 * the caller, while dateText() reads the current clock.
 */
#include "varnel/pages/scheduled_research_rules.h"

#include "foundation/clock.h"
#include "foundation/readable_time.h"
#include "varnel/services/automation_id.h"

#include <algorithm>
#include <chrono>

namespace varnel::pages::scheduled_research {

using services::AutomationResearchTask;
using services::AutomationStatus;

QString statusLabel(AutomationStatus status) {
  switch (status) {
    case AutomationStatus::scheduled:
      return QStringLiteral("Scheduled");
    case AutomationStatus::checking:
      return QStringLiteral("Researching");
    case AutomationStatus::complete:
      return QStringLiteral("Completed");
    case AutomationStatus::error:
      return QStringLiteral("Needs retry");
    case AutomationStatus::paused:
      return QStringLiteral("Cancelled");
    default:
      return QStringLiteral("Needs review");
  }
}

QString dateText(const foundation::Time& time) {
  const foundation::ReadableTime readable = foundation::readableTime(time, foundation::currentClock());
  return readable.date + QStringLiteral(" · ") + readable.timeOfDay;
}

services::AutomationRecords<AutomationResearchTask> ordered(
    services::AutomationRecords<AutomationResearchTask> tasks) {
  // Tasks due at the same moment keep their incoming order.
  std::stable_sort(tasks.begin(), tasks.end(),
                   [](const auto& a, const auto& b) { return a->dueAt > b->dueAt; });
  return tasks;
}

foundation::Time initialDueAt(const AutomationResearchTask* task, const foundation::Time& now) {
  // A task due exactly now counts as past and gets the ten minutes, as does a new one, passed as
  // null.
  if (task && task->dueAt > now) return task->dueAt.toLocal();
  return (now + std::chrono::minutes(10)).toLocal();
}

DateRange pickerRange(const foundation::Time& dueAt, const foundation::Time& now, const QTimeZone& zone) {
  DateRange range;
  range.first = now.localDate(zone);
  range.last = QDate(range.first.year() + 5, 12, 31);
  const QDate due = dueAt.localDate(zone);
  // A due day beyond the range is pulled back to its last day: if today is 10 March 2025 the range
  // ends on 31 December 2030, and a task due in 2032 opens there.
  range.initial = dueAt < now ? range.first : std::min(due, range.last);
  return range;
}

DraftErrors validate(const ResearchDraft& draft) {
  DraftErrors errors;
  if (draft.title.trimmed().isEmpty()) errors.title = QStringLiteral("Enter a title.");
  if (draft.request.trimmed().isEmpty()) errors.request = QStringLiteral("Enter a research question.");
  const QString url = draft.url.trimmed();
  // The address is optional, so a blank one passes; taskFrom() then leaves the task's url unset.
  if (!url.isEmpty() && !services::isAutomationUrl(url))
    errors.url = QStringLiteral("Enter an HTTP or HTTPS page URL.");
  return errors;
}

AutomationResearchTask taskFrom(const ResearchDraft& draft, const QString& id,
                                const foundation::Time& dueAt) {
  AutomationResearchTask task;
  task.id = id;
  task.title = draft.title.trimmed();
  task.request = draft.request.trimmed();
  task.dueAt = dueAt.toUtc();
  const QString url = draft.url.trimmed();
  if (!url.isEmpty()) task.url = url;
  task.status = AutomationStatus::scheduled;
  return task;
}

}  // namespace varnel::pages::scheduled_research
