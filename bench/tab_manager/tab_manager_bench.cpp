// Times the tab manager's operations on a strip of 1,000 tabs, each including the state change that the
// screens watching the strip would get and, where the operation stores the tabs, the write of the
// whole list to an in-memory preference store (and once to a preference file). Everything must stay far below
// one frame (16 ms); creating, closing and reordering have a goal of at most 1 ms of CPU each, which the
// benchmark prints as met or missed.

#include "foundation/preferences/file_preference_store.h"
#include "foundation/preferences/memory_preference_store.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"

#include <QCoreApplication>
#include <QCoroCore>

#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

using varnel::browser::NewTab;
using varnel::browser::TabManager;

constexpr int kTabs = 1000;

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The CPU time of the timed part of each iteration, against the goal of at most 1 ms.
class OperationGoal {
 public:
  void start() { startedAt_ = threadCpuMs(); }
  void stop() { totalMs_ += threadCpuMs() - startedAt_; }
  void report(benchmark::State& state) const {
    constexpr double kGoalMs = 1.0;
    const double perOperation = totalMs_ / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = perOperation;
    state.SetLabel(QStringLiteral("goal <= %1 ms CPU: %2")
                       .arg(kGoalMs)
                       .arg(QLatin1String(perOperation <= kGoalMs ? "met" : "missed"))
                       .toStdString());
  }

 private:
  double startedAt_ = 0;
  double totalMs_ = 0;
};

// The tabs over the in-memory preference store, or over a preference file in a fresh folder.
struct Strip {
  foundation::MemoryPreferenceStore memory;
  QTemporaryDir folder;
  std::unique_ptr<foundation::FilePreferenceStore> file;
  std::shared_ptr<varnel::storage::LocalStore> store;
  std::unique_ptr<TabManager> tabs;
  int nextId = 0;

  explicit Strip(bool onDisk = false) {
    if (onDisk) file = std::make_unique<foundation::FilePreferenceStore>(folder.filePath("prefs.json"));
    foundation::PreferenceStore* prefs =
        onDisk ? static_cast<foundation::PreferenceStore*>(file.get()) : &memory;
    store = std::make_shared<varnel::storage::LocalStore>(
        [prefs]() -> QCoro::Task<foundation::PreferenceStore*> { co_return prefs; });
    tabs = std::make_unique<TabManager>(store, [this] { return QStringLiteral("tab-%1").arg(++nextId); });
  }

  QString create(bool activate = true) {
    NewTab tab;
    tab.url = QStringLiteral("https://example.org/page/%1").arg(nextId);
    tab.title = QStringLiteral("Page %1").arg(nextId);
    tab.activate = activate;
    return QCoro::waitFor(tabs->createTab(tab));
  }

  void fill(int count) {
    for (int i = 0; i < count; ++i) create();
  }
};

void BM_CreateThousandTabs(benchmark::State& state) {
  for (auto _ : state) {
    Strip strip;
    strip.fill(kTabs);
    benchmark::DoNotOptimize(strip.tabs->state().tabs.size());
  }
}
BENCHMARK(BM_CreateThousandTabs)->Unit(benchmark::kMillisecond);

// Creating one more tab; with `onDisk`, over the preference file on disk, timing the UI thread's share of
// the file write (the disk work runs on the store's writer thread and is not counted).
void timeCreateOneMoreTab(benchmark::State& state, bool onDisk) {
  Strip strip(onDisk);
  strip.fill(kTabs);
  OperationGoal goal;
  for (auto _ : state) {
    goal.start();
    const QString id = strip.create();
    goal.stop();
    state.PauseTiming();
    QCoro::waitFor(strip.tabs->closeTab(id));
    state.ResumeTiming();
  }
  goal.report(state);
}

void BM_CreateOneMoreTab(benchmark::State& state) { timeCreateOneMoreTab(state, false); }
BENCHMARK(BM_CreateOneMoreTab)->Unit(benchmark::kMicrosecond);

void BM_CreateOneMoreTabOnDisk(benchmark::State& state) { timeCreateOneMoreTab(state, true); }
BENCHMARK(BM_CreateOneMoreTabOnDisk)->Unit(benchmark::kMicrosecond);

void BM_UpdateTab(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  const QString id = strip.tabs->state().tabs[kTabs / 2].tabId;
  bool loading = false;
  for (auto _ : state) {
    loading = !loading;
    strip.tabs->updateTab(id, {.isLoading = loading});
  }
}
BENCHMARK(BM_UpdateTab)->Unit(benchmark::kMicrosecond);

void BM_SwitchTab(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  const QString first = strip.tabs->state().tabs.first().tabId;
  const QString last = strip.tabs->state().tabs.last().tabId;
  bool toFirst = true;
  for (auto _ : state) {
    strip.tabs->switchTab(toFirst ? first : last);
    toFirst = !toFirst;
  }
}
BENCHMARK(BM_SwitchTab)->Unit(benchmark::kMicrosecond);

void BM_ReorderTab(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  OperationGoal goal;
  for (auto _ : state) {
    goal.start();
    strip.tabs->reorder(0, kTabs);
    QCoreApplication::processEvents();
    goal.stop();
  }
  goal.report(state);
}
BENCHMARK(BM_ReorderTab)->Unit(benchmark::kMicrosecond);

void BM_CloseTab(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  OperationGoal goal;
  for (auto _ : state) {
    goal.start();
    const QString id = strip.tabs->state().tabs[kTabs / 2].tabId;
    QCoro::waitFor(strip.tabs->closeTab(id));
    goal.stop();
    state.PauseTiming();
    strip.create(false);
    state.ResumeTiming();
  }
  goal.report(state);
}
BENCHMARK(BM_CloseTab)->Unit(benchmark::kMicrosecond);

// The share of the store write in the operations that store: the whole list as JSON.
void BM_StoreThousandTabs(benchmark::State& state) {
  Strip strip;
  strip.fill(kTabs);
  const auto tabs = strip.tabs->state().tabs;
  for (auto _ : state) QCoro::waitFor(strip.store->saveTabs(tabs));
}
BENCHMARK(BM_StoreThousandTabs)->Unit(benchmark::kMicrosecond);

}  // namespace
