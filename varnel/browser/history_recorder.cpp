/*
 * Delays each history entry and checks, when the delay ends, that it still belongs to the tab's
 * latest load. A load start or a switch to home raises the tab's counter; schedule hands the count
 * to the timer callback, and fire compares the two before it asks the hooks. A failed load is
 * marked with its count, so the next load start outdates the mark.
 */
#include "varnel/browser/history_recorder.h"

#include "foundation/time.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel_core/millis_id.h"

namespace varnel::browser {

HistoryRecorder::HistoryRecorder(Hooks hooks) : hooks_(std::move(hooks)) {}

void HistoryRecorder::loadStarted(const QString& tabId) {
  loadCounters_[tabId] = loadCounters_.value(tabId, 0) + 1;
  timers_.remove(tabId);
}

void HistoryRecorder::leftPage(const QString& tabId) { loadStarted(tabId); }

void HistoryRecorder::loadFailed(const QString& tabId) {
  timers_.remove(tabId);
  failedLoads_.insert(tabId, loadCounters_.value(tabId, 0));
}

void HistoryRecorder::schedule(const QString& tabId, const QString& url, const QString& title) {
  if (url.isEmpty()) return;
  const int snapshot = loadCounters_.value(tabId, 0);
  // Counts never fall below 0, so the default of -1 cannot match a tab without a failure.
  if (failedLoads_.value(tabId, -1) == snapshot) return;
  timers_.remove(tabId);
  // The handle lives in the map: destroying the recorder or replacing the entry cancels the timer.
  timers_.insert(
      tabId, std::shared_ptr<foundation::async::TimerHandle>(foundation::async::currentTimerSource().schedule(
                 kDelay, [this, tabId, snapshot, url, title] { fire(tabId, snapshot, url, title); })));
}

void HistoryRecorder::fire(const QString& tabId, int snapshot, const QString& url, const QString& title) {
  // Keep the handle alive until this callback returns: it may be destroyed from inside its callback,
  // but not before.
  const auto handle = timers_.take(tabId);
  const auto count = loadCounters_.constFind(tabId);
  // A tab that never counted a load is scheduled with 0 but has no counter, so its entry ends here
  // too.
  if (count == loadCounters_.cend() || *count != snapshot) return;
  const std::optional<BrowserTab> tab = hooks_.currentTab(tabId);
  if (!tab || tab->isPrivate) return;
  if (!hooks_.recordHistory()) return;
  if (!UrlCleaner::samePage(tab->url, url)) return;
  HistoryEntry entry;
  entry.id = newMillisId();
  entry.url = url;
  entry.title = title;
  entry.visitedAt = foundation::Time::now();
  hooks_.add(std::move(entry));
}

void HistoryRecorder::forget(const QString& tabId) {
  timers_.remove(tabId);
  loadCounters_.remove(tabId);
  // Goes together with the counter: a mark left at 1 would silence the first load if the same id
  // counted from 0 again.
  failedLoads_.remove(tabId);
}

void HistoryRecorder::clear() {
  timers_.clear();
  loadCounters_.clear();
  failedLoads_.clear();
}

std::optional<int> HistoryRecorder::loadCount(const QString& tabId) const {
  const auto it = loadCounters_.constFind(tabId);
  if (it == loadCounters_.cend()) return std::nullopt;
  return *it;
}

}  // namespace varnel::browser
