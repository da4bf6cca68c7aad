// Times the tab manager's operations on a strip of 1,000 tabs over the preference file the program uses,
// in a fresh folder. Creating, closing and moving a tab are timed as the user meets them: from the call
// until the UI thread is free again, which takes the state change that the screens watching the strip
// get and the event-loop turn that hands the list to the store's writer thread. Turning it into text,
// writing and syncing it run on that thread and are not counted; how long until the list is on disk is
// printed beside, without a goal. Goals: at most 1 ms of CPU and 16 ms of wall time per operation.

#include "bench_goal.h"
#include "foundation/preferences/file_preference_store.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"

#include <QCoreApplication>
#include <QCoroCore>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <optional>

namespace {

using varnel::browser::NewTab;
using varnel::browser::TabManager;

constexpr int kTabs = 1000;

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The UI thread's CPU and wall time of each operation, and the wall time until its list was stored.
class OperationGoal {
 public:
  void start() {
    cpuAt_ = threadCpuMs();
    wall_.start();
  }
  void free() {
    cpuMs_ += threadCpuMs() - cpuAt_;
    wallMs_ += static_cast<double>(wall_.nsecsElapsed()) / 1e6;
  }
  void stored() { storedMs_ += static_cast<double>(wall_.nsecsElapsed()) / 1e6; }
  void report(benchmark::State& state) const {
    const double count = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1;
    state.counters["stored_ms"] = storedMs_ / count;
    bench::reportGoals(state, {{"cpu_ms", cpuMs_ / count, {1}}, {"wall_ms", wallMs_ / count, {16}}},
                       "the call until the UI thread is free");
  }

 private:
  QElapsedTimer wall_;
  double cpuAt_ = 0;
  double cpuMs_ = 0;
  double wallMs_ = 0;
  double storedMs_ = 0;
};

// The tabs over a preference file in a fresh folder.
struct Strip {
  QTemporaryDir folder;
  foundation::FilePreferenceStore prefs{folder.filePath(QStringLiteral("preferences.json"))};
  std::shared_ptr<varnel::storage::LocalStore> store = std::make_shared<varnel::storage::LocalStore>(
      [prefs = &prefs]() -> QCoro::Task<foundation::PreferenceStore*> { co_return prefs; });
  int nextId = 0;
  TabManager tabs{store, [this] { return QStringLiteral("tab-%1").arg(++nextId); }};

  NewTab next(bool activate = true) const {
    NewTab tab;
    tab.url = QStringLiteral("https://example.org/page/%1").arg(nextId);
    tab.title = QStringLiteral("Page %1").arg(nextId);
    tab.activate = activate;
    return tab;
  }

  void fill(int count) {
    for (int i = 0; i < count; ++i) QCoro::waitFor(tabs.createTab(next()));
  }
};

// Runs one operation as the UI does: started, not awaited, then one turn of the event loop; then waits,
// untimed for the goal, until the operation has stored its list.
template <typename Operation>
void timeOperation(benchmark::State& state, Strip& strip, Operation operation, OperationGoal& goal) {
  goal.start();
  std::optional<QCoro::Task<>> stored = operation();
  QCoreApplication::processEvents();
  goal.free();
  state.PauseTiming();
  if (stored) {
    QCoro::waitFor(std::move(*stored));
  } else {
    QCoro::waitFor(strip.tabs.persist());
  }
  goal.stored();
  state.ResumeTiming();
}

QCoro::Task<> created(QCoro::Task<QString> creating) { co_await std::move(creating); }

void BM_CreateThousandTabs(benchmark::State& state) {
  for (auto _ : state) {
    Strip strip;
    strip.fill(kTabs);
    benchmark::DoNotOptimize(strip.tabs.state().tabs.size());
  }
}
BENCHMARK(BM_CreateThousandTabs)->Unit(benchmark::kMillisecond);

void BM_CreateOneMoreTab(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  OperationGoal goal;
  for (auto _ : state) {
    timeOperation(
        state, strip, [&] { return std::optional(created(strip.tabs.createTab(strip.next()))); }, goal);
    state.PauseTiming();
    QCoro::waitFor(strip.tabs.closeTab(strip.tabs.state().tabs.last().tabId));
    state.ResumeTiming();
  }
  goal.report(state);
}
BENCHMARK(BM_CreateOneMoreTab)->Unit(benchmark::kMicrosecond);

void BM_CloseTab(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  OperationGoal goal;
  for (auto _ : state) {
    const QString id = strip.tabs.state().tabs[kTabs / 2].tabId;
    timeOperation(
        state, strip, [&] { return std::optional(strip.tabs.closeTab(id)); }, goal);
    state.PauseTiming();
    QCoro::waitFor(strip.tabs.createTab(strip.next(false)));
    state.ResumeTiming();
  }
  goal.report(state);
}
BENCHMARK(BM_CloseTab)->Unit(benchmark::kMicrosecond);

// Moving stores without being waited for: the time until stored is that of a store asked for after it,
// which joins its write.
void BM_ReorderTab(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  OperationGoal goal;
  for (auto _ : state) {
    timeOperation(
        state, strip,
        [&]() -> std::optional<QCoro::Task<>> {
          strip.tabs.reorder(0, kTabs);
          return std::nullopt;
        },
        goal);
  }
  goal.report(state);
}
BENCHMARK(BM_ReorderTab)->Unit(benchmark::kMicrosecond);

void BM_UpdateTab(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  const QString id = strip.tabs.state().tabs[kTabs / 2].tabId;
  bool loading = false;
  for (auto _ : state) {
    loading = !loading;
    strip.tabs.updateTab(id, {.isLoading = loading});
  }
}
BENCHMARK(BM_UpdateTab)->Unit(benchmark::kMicrosecond);

void BM_SwitchTab(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  const QString first = strip.tabs.state().tabs.first().tabId;
  const QString last = strip.tabs.state().tabs.last().tabId;
  bool toFirst = true;
  for (auto _ : state) {
    strip.tabs.switchTab(toFirst ? first : last);
    toFirst = !toFirst;
  }
}
BENCHMARK(BM_SwitchTab)->Unit(benchmark::kMicrosecond);

// The list's share of a write, on the UI thread: the whole list as JSON, handed to the store.
void BM_StoreThousandTabs(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  const auto tabs = strip.tabs.state().tabs;
  for (auto _ : state) {
    auto stored = strip.store->saveTabs(tabs);
    state.PauseTiming();
    QCoro::waitFor(std::move(stored));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreThousandTabs)->Unit(benchmark::kMicrosecond);

}  // namespace
