// Search measurement on the browser's hot path. Goals: preparing a search ticket stays under 50 µs (it
// runs before every search navigation), and one write-chain step that persists a full queue of 500
// events stays under 5 ms, until the preference file on disk holds it.

#include "bench_goal.h"
#include "foundation/preferences/file_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "varnel/services/search_measurement_service.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using varnel::services::SearchMeasurementService;

// Member order matters: prefs takes its path from folder, so folder must come first. Destruction
// runs in reverse, so the service pointer and the store go before the temporary directory is
// removed.
struct Bench {
  QTemporaryDir folder;
  foundation::FilePreferenceStore prefs{folder.filePath(QStringLiteral("preferences.json"))};
  std::shared_ptr<SearchMeasurementService> service;

  Bench() {
    SearchMeasurementService::Callbacks callbacks{[] { return true; }, [] { return true; },
                                                  [] { return QStringLiteral("google"); },
                                                  [] { return QStringLiteral("IN"); }};
    // The first lambda hands out a pointer to this object's own prefs, so the Bench must stay in
    // place and outlive the service's use of it.
    SearchMeasurementService::Dependencies dependencies{
        [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs; },
        std::make_shared<foundation::MemorySecureStorage>(),
        {},
        {},
        {}};
    service = SearchMeasurementService::create({QStringLiteral("http://127.0.0.1:9"), QStringLiteral("linux"),
                                                QStringLiteral("release"), QStringLiteral("1.0.6+7")},
                                               callbacks, dependencies);
    // Blocks until the service reports ready, so start-up work is not counted in the times
    // measured later.
    QCoro::waitFor(service->ready());
  }
  // Runs before the members are destroyed, so the service is disposed of while its store and
  // folder still exist.
  ~Bench() { service->dispose(); }
};

// The tab id cycles through tab-0 to tab-6, while the number in the query makes each text new.
// Building both strings is part of the measured time.
void prepareSearch(benchmark::State& state) {
  Bench bench;
  qint64 n = 0;
  QElapsedTimer all;
  all.start();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        bench.service->prepareSearch(QStringLiteral("tab-%1").arg(n % 7), QStringLiteral("google"), false,
                                     QStringLiteral("  cheap   flights to delhi %1 ").arg(n)));
    ++n;
  }
  // Nanoseconds / 1e3 gives microseconds, and n equals the number of iterations here: 20,000,000
  // ns over 1,000 searches is 20 µs.
  bench::reportGoal(state, "mean_us", all.nsecsElapsed() / 1e3 / static_cast<double>(n), {50, "us"});
}
BENCHMARK(prepareSearch)->Unit(benchmark::kMicrosecond);

void persistFullQueue(benchmark::State& state) {
  Bench bench;
  qint64 n = 0;
  // Used both to fill the queue before the clock starts and as the timed step. The growing n keeps
  // the queries distinct, and waitFor returns only once the recordSearch task has finished.
  const auto record = [&] {
    auto ticket = bench.service->prepareSearch(QStringLiteral("tab"), QStringLiteral("bing"), false,
                                               QStringLiteral("query %1").arg(n++));
    QCoro::waitFor(bench.service->recordSearch(ticket));
  };
  while (bench.service->queuedEvents().size() < 500) record();
  QElapsedTimer all;
  all.start();
  for (auto _ : state) {
    record();
  }
  // Read after the timed loop, so the output shows how long the queue was when the measurement
  // ended.
  state.counters["queued"] = static_cast<double>(bench.service->queuedEvents().size());
  // Divides by the iterations rather than n, because n also counts the records that filled the
  // queue beforehand.
  bench::reportGoal(state, "mean_ms", all.nsecsElapsed() / 1e6 / static_cast<double>(state.iterations()), {5},
                    "one write-chain step, until the preference file on disk holds the queue");
}
BENCHMARK(persistFullQueue)->Unit(benchmark::kMillisecond);

}  // namespace
