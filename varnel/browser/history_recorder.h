#pragma once

#include "foundation/async/timer_source.h"
#include "varnel_core/browser_tab.h"
#include "varnel_core/history_entry.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace varnel::browser {

// Turns finished page loads into history entries: an entry is written a short while after a load
// ended, and only if the tab is still on that page by then. Each tab counts its load starts and home
// switches; a pending entry whose count changed meanwhile is dropped. Destroying the recorder cancels
// every pending entry.
class HistoryRecorder {
 public:
  static constexpr std::chrono::milliseconds kDelay{400};

  struct Hooks {
    // The tab as it is now, or none when it closed.
    std::function<std::optional<BrowserTab>(const QString& tabId)> currentTab;
    // The user's history switch as it is now.
    std::function<bool()> recordHistory;
    std::function<void(HistoryEntry entry)> add;
  };

  explicit HistoryRecorder(Hooks hooks);

  // A new load started in the tab: a pending entry of the page before is dropped.
  void loadStarted(const QString& tabId);
  // The tab went home: its page is left without an entry.
  void leftPage(const QString& tabId);
  // The load failed: its pending entry goes, and its end, reported after the failure too, adds none.
  void loadFailed(const QString& tabId);
  void schedule(const QString& tabId, const QString& url, const QString& title);
  // Forgets everything about a closed tab.
  void forget(const QString& tabId);
  void clear();

  std::optional<int> loadCount(const QString& tabId) const;
  bool isPending(const QString& tabId) const { return timers_.contains(tabId); }

 private:
  void fire(const QString& tabId, int snapshot, const QString& url, const QString& title);

  Hooks hooks_;
  QHash<QString, int> loadCounters_;
  // Per tab, the count of the load that failed last.
  QHash<QString, int> failedLoads_;
  QHash<QString, std::shared_ptr<foundation::async::TimerHandle>> timers_;
};

}  // namespace varnel::browser
