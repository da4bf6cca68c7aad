/*
 * Turns stored watches and reminders into the text their cards show, and puts the two lists in
 * display order. The records are only read, and a view holds its own strings, so it can outlive
 * the record it came from. The page orders a list first and then makes one view for each record in
 * it.
 */
#include "varnel/pages/saved_check_rules.h"

#include "varnel/pages/scheduled_research_rules.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/browser_automation_runner.h"

#include <algorithm>

namespace varnel::pages::scheduled_research {

using services::AutomationReminder;
using services::AutomationStatus;
using services::AutomationWatch;

QString checkStatusLabel(AutomationStatus status, bool enabled) {
  // Being switched off wins over the status: a disabled record whose last check failed reads
  // "Paused", not "Needs attention".
  if (!enabled) return QStringLiteral("Paused");
  switch (status) {
    case AutomationStatus::idle:
    case AutomationStatus::scheduled:
      return QStringLiteral("Scheduled");
    case AutomationStatus::checking:
      return QStringLiteral("Checking");
    case AutomationStatus::unchanged:
      return QStringLiteral("No change");
    case AutomationStatus::changed:
      return QStringLiteral("Changed");
    case AutomationStatus::notified:
      return QStringLiteral("Notified");
    case AutomationStatus::error:
      return QStringLiteral("Needs attention");
    // A status without a case of its own ends up here, so a newly added one reads "Needs review"
    // until it gets a label.
    default:
      return QStringLiteral("Needs review");
  }
}

SavedCheckView watchView(const AutomationWatch& watch) {
  SavedCheckView view;
  // The prefix keeps a watch and a reminder with the same id apart: "watch-5" and "reminder-5".
  view.key = QStringLiteral("watch-") + watch.id;
  view.title = watch.name;
  view.place = watch.url;
  // A stored address that is no page address (a file changed outside the app) is never checked, and
  // the store cannot save a status for it: the card says so rather than "Scheduled".
  const bool unusable = !services::isAutomationUrl(watch.url);
  // An unusable address replaces the status but not the enabled flag, so a switched-off watch
  // still reads "Paused" while the error below it names the address. A usable one that was not
  // checked yet reads "Scheduled · Not checked yet".
  view.status = checkStatusLabel(unusable ? AutomationStatus::error : watch.status, watch.enabled) +
                QStringLiteral(" · ") +
                (watch.lastCheckedAt ? QStringLiteral("Last checked ") + dateText(*watch.lastCheckedAt)
                                     : QStringLiteral("Not checked yet"));
  // The address problem takes the place of any stored error, since the stored one cannot describe
  // it.
  view.error =
      unusable ? QString::fromUtf8(services::BrowserAutomationRunner::kUnusableAddress) : watch.lastError;
  view.removal = {QStringLiteral("remove-watch-dialog"), QStringLiteral("Remove page watch?"),
                  QStringLiteral("Checks of ") + watch.name +
                      QStringLiteral(" stop now, and the watch is removed from this device."),
                  QStringLiteral("Remove")};
  return view;
}

SavedCheckView reminderView(const AutomationReminder& reminder) {
  SavedCheckView view;
  view.key = QStringLiteral("reminder-") + reminder.id;
  view.title = reminder.title;
  view.place = QStringLiteral("Due ") + dateText(reminder.dueAt);
  if (reminder.url) view.place += QStringLiteral(" · ") + *reminder.url;
  view.status = checkStatusLabel(reminder.status, reminder.enabled);
  // A reminder that has not been shown yet gets no second part, whereas a watch says "Not checked
  // yet".
  if (reminder.lastFiredAt) view.status += QStringLiteral(" · Shown ") + dateText(*reminder.lastFiredAt);
  view.error = reminder.lastError;
  view.removal = {QStringLiteral("remove-reminder-dialog"), QStringLiteral("Remove reminder?"),
                  reminder.title + QStringLiteral(" is removed from this device and will not be shown."),
                  QStringLiteral("Remove")};
  return view;
}

services::AutomationRecords<AutomationWatch> orderedWatches(
    services::AutomationRecords<AutomationWatch> watches) {
  // The sort is stable, so names that differ only in case, such as "News" and "news", keep the
  // order they came in and do not swap between rebuilds.
  std::stable_sort(watches.begin(), watches.end(), [](const auto& a, const auto& b) {
    return QString::compare(a->name, b->name, Qt::CaseInsensitive) < 0;
  });
  return watches;
}

services::AutomationRecords<AutomationReminder> orderedReminders(
    services::AutomationRecords<AutomationReminder> reminders) {
  // The comparison has to stay strict: with >= two reminders due at the same time would each come
  // before the other, which std::stable_sort does not allow.
  std::stable_sort(reminders.begin(), reminders.end(),
                   [](const auto& a, const auto& b) { return a->dueAt > b->dueAt; });
  return reminders;
}

}  // namespace varnel::pages::scheduled_research
