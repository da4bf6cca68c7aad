#pragma once

#include "foundation/time.h"
#include "varnel/services/automation_research_task.h"
#include "varnel/services/browser_automation_store.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>

// What the scheduled research page shows and what its editor accepts, computed without widgets.
namespace varnel::pages::scheduled_research {

// "Scheduled", "Researching", "Completed", "Needs retry", "Cancelled", else "Needs review".
QString statusLabel(services::AutomationStatus status);
// "Wed, May 1 · 3:30 PM" in American English: the date and the time of day as the user's locale writes
// them, in the current clock's zone.
QString dateText(const foundation::Time& time);
// Latest due time first, whatever the status.
services::AutomationRecords<services::AutomationResearchTask> ordered(
    services::AutomationRecords<services::AutomationResearchTask> tasks);

// The editor's first due time: the task's own while it lies ahead, else ten minutes from now.
foundation::Time initialDueAt(const services::AutomationResearchTask* task, const foundation::Time& now);

// The days the date picker offers: today up to 31 December five years on, and where it opens.
struct DateRange {
  QDate first;
  QDate last;
  QDate initial;
};
DateRange pickerRange(const foundation::Time& dueAt, const foundation::Time& now, const QTimeZone& zone);

// The editor's fields as typed.
struct ResearchDraft {
  QString title;
  QString request;
  QString url;
};

// The message under each field that breaks its rule; nothing when it is fine.
struct DraftErrors {
  std::optional<QString> title;
  std::optional<QString> request;
  std::optional<QString> url;
  bool any() const { return title || request || url; }
};
DraftErrors validate(const ResearchDraft& draft);

// The task the editor saves: trimmed texts, the due time in UTC, scheduled, with no answer, sources or
// error (rescheduling drops them). `id` is the edited task's, or a new one.
services::AutomationResearchTask taskFrom(const ResearchDraft& draft, const QString& id,
                                          const foundation::Time& dueAt);

}  // namespace varnel::pages::scheduled_research
