#pragma once

#include "varnel/pages/confirm_dialog.h"
#include "varnel/services/automation_reminder.h"
#include "varnel/services/automation_watch.h"
#include "varnel/services/browser_automation_store.h"

#include <QString>

#include <optional>

// The page watches and reminders the scheduled research page lists beside the research, computed
// without widgets.
namespace varnel::pages::scheduled_research {

// One watch or reminder as its card shows it, and the question its removal asks first.
struct SavedCheckView {
  // "watch-" or "reminder-" followed by the record's id.
  QString key;
  QString title;
  // A watch's page address; a reminder's due time, and its page when it has one.
  QString place;
  // The status, then when it was last checked (a watch) or shown (a reminder).
  QString status;
  std::optional<QString> error;
  ConfirmQuestion removal;
};

// "Paused" for a record that is switched off; else "Scheduled", "Checking", "No change", "Changed",
// "Notified", "Needs attention", or "Needs review" for anything else.
QString checkStatusLabel(services::AutomationStatus status, bool enabled);
SavedCheckView watchView(const services::AutomationWatch& watch);
SavedCheckView reminderView(const services::AutomationReminder& reminder);

// Watches by name; reminders with the latest due time first, like the research.
services::AutomationRecords<services::AutomationWatch> orderedWatches(
    services::AutomationRecords<services::AutomationWatch> watches);
services::AutomationRecords<services::AutomationReminder> orderedReminders(
    services::AutomationRecords<services::AutomationReminder> reminders);

}  // namespace varnel::pages::scheduled_research
