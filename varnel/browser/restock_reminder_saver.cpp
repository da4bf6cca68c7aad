/*
 * Turns a restock request into a stored watch and runs its first check. The steps are ordered so
 * that nothing is written until the request, the conversation and the existing watches have been
 * looked at. Once the watch is saved, trouble with the check changes only the sentence returned
 * and no longer fails the call.
 */
#include "varnel/browser/restock_reminder_saver.h"

#include "foundation/errors.h"
#include "varnel/services/automation_id.h"

namespace varnel::browser {

using services::AutomationRef;
using services::AutomationWatch;

QCoro::Task<QString> RestockReminderSaver::save(agent::RestockReminderRequest request, IsRegular isRegular,
                                                std::shared_ptr<services::BrowserAutomationStore> store,
                                                CheckWatch check) {
  if (!request.isValid() || !isRegular()) {
    throw foundation::StateError(QStringLiteral("Choose an exact product page in regular browsing."));
  }
  co_await store->load();
  // Asked again because the conversation may have closed or turned private while the store was
  // loading.
  if (!isRegular())
    throw foundation::StateError(QStringLiteral("The original conversation is no longer available."));
  for (const AutomationRef<AutomationWatch>& watch : store->watches()) {
    // The address must match exactly. A paused watch counts as well: it is neither resumed nor
    // given the requested interval, only mentioned in the answer.
    if (watch->kind == services::AutomationWatchKind::restock && watch->url == request.url) {
      co_return QStringLiteral("A restock reminder for this page already exists") +
          (watch->enabled ? QString() : QStringLiteral(" and is paused")) +
          QStringLiteral(". Manage it in Scheduled research.");
    }
  }
  AutomationWatch watch;
  watch.id = services::newAutomationId();
  watch.name = request.title;
  watch.url = request.url;
  watch.kind = services::AutomationWatchKind::restock;
  watch.intervalMinutes = request.intervalMinutes;
  watch.status = services::AutomationStatus::scheduled;
  // Copied out because the watch is moved into the store on the next line, and the check needs its
  // id.
  const QString id = watch.id;
  co_await store->saveWatch(std::move(watch));
  AutomationRef<AutomationWatch> checked;
  try {
    checked = co_await check(id);
  } catch (const std::exception&) {
    // The watch is already stored, so raising here would make a saved reminder look like a failed
    // one.
    co_return QStringLiteral("Reminder saved for ") + request.title +
        QStringLiteral(". The initial check could not finish; review it in Scheduled research.");
  }
  if (checked && checked->lastError) {
    co_return QStringLiteral("Reminder saved for ") + request.title +
        QStringLiteral(", but stock could not be verified yet. Open Scheduled research to review the check.");
  }
  // A check that gave no watch, or one without a known availability, ends here too and simply
  // leaves out the stock sentence.
  const bool inStock = checked && checked->observedAvailable == true;
  co_return QStringLiteral("Reminder saved for ") + request.title + QStringLiteral(". ") +
      (inStock ? QStringLiteral("The page currently reports in stock. ") : QString()) +
      QStringLiteral("Checks run while Varnel is open and active. Manage it in Scheduled research.");
}

}  // namespace varnel::browser
