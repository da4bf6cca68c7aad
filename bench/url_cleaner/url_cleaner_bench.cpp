// What a history list computes per row (title, host line, cleaned address, time and day heading), over
// 500 rows, the size of the stored history. It has to stay far below one frame (16 ms).

#include "bench_goal.h"
#include "foundation/clock.h"
#include "varnel/browser/url_cleaner.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using varnel::browser::UrlCleaner;

// Input for one list row. The title is empty for the slug rows, which leaves historyTitle only the
// address to work from.
struct Row {
  std::optional<QString> title;
  QString url;
  foundation::Time visitedAt;
};

// A mix like real history: plain titles, placeholders, search pages, slugs and tracking parameters.
std::vector<Row> historyRows(const foundation::Time& now) {
  std::vector<Row> rows;
  rows.reserve(500);
  for (int i = 0; i < 500; ++i) {
    const QString n = QString::number(i);
    // Row 0 is visited now and each later one 37 minutes earlier. Row 499 lies 18,463 minutes
    // back, almost 13 days, so the rows fall under many different days.
    const foundation::Time at = now - std::chrono::minutes(37 * i);
    // The remainder deals the five kinds out in turn, 100 rows of each, so neighbouring rows
    // always differ in kind.
    switch (i % 5) {
      case 0:
        rows.push_back(
            {QStringLiteral("Article number ") + n, QStringLiteral("https://www.example.com/news/") + n, at});
        break;
      case 1:
        rows.push_back(
            {QStringLiteral("Untitled"), QStringLiteral("https://www.google.com/search?q=query+") + n, at});
        break;
      case 2:
        rows.push_back(
            {std::nullopt, QStringLiteral("https://blog.example.org/posts/how-to-cook-pasta-") + n, at});
        break;
      case 3:
        rows.push_back({QStringLiteral("Shop"),
                        QStringLiteral("https://shop.example.com/item?id=") + n +
                            QStringLiteral("&utm_source=mail&utm_campaign=winter&fbclid=abc") + n,
                        at});
        break;
      default:
        // Here the title is itself an address: the row's own, without its query and fragment.
        rows.push_back({QStringLiteral("https://cdn.example.net/assets/") + n,
                        QStringLiteral("https://cdn.example.net/assets/") + n + QStringLiteral("?v=3#top"),
                        at});
        break;
    }
  }
  return rows;
}

// The clock and zone every figure is taken with.
class FixedClock {
 public:
  // Noon on the day after Berlin's change to summer time. The change lies 33 hours, or 1,980
  // minutes, back, so rows 0 to 53 fall after it and rows from 54 on (1,998 minutes) before it.
  FixedClock()
      : zone_(QByteArrayLiteral("Europe/Berlin")),
        clock_(foundation::Time::fromLocal(foundation::CivilTime{2026, 3, 30, 12, 0, 0, 0}, zone_), zone_),
        override_(clock_) {}
  foundation::Time now() const { return clock_.now(); }

 private:
  // Members are initialised in this order, and each needs the one above: the clock is built from
  // the zone, the override from the clock. Reordering them would use a member before it exists.
  QTimeZone zone_;
  foundation::FakeClock clock_;
  foundation::ClockOverride override_;
};

// DoNotOptimize keeps the compiler from dropping the calls, since nothing reads their results.
void addressColumns(const Row& row) {
  benchmark::DoNotOptimize(UrlCleaner::historyTitle(row.title, row.url));
  benchmark::DoNotOptimize(UrlCleaner::subtitle(row.url));
  benchmark::DoNotOptimize(UrlCleaner::forDisplay(row.url));
}

void timeColumns(const Row& row) {
  benchmark::DoNotOptimize(UrlCleaner::clockTime(row.visitedAt));
  benchmark::DoNotOptimize(UrlCleaner::dayGroup(row.visitedAt));
  benchmark::DoNotOptimize(UrlCleaner::relativeTime(row.visitedAt));
}

template <void (*Columns)(const Row&)>
void runRows(benchmark::State& state) {
  // Lives until the function returns, so the override covers both the building of the rows and the
  // timed loop.
  const FixedClock clock;
  const std::vector<Row> rows = historyRows(clock.now());
  // One step is a pass over all 500 rows, so the goal of 16 ms leaves 32 microseconds a row.
  bench::runAgainstGoal(state, {16}, [&] {
    for (const Row& row : rows) Columns(row);
  });
  // Counts rows rather than passes, so the reported rate is rows per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}

void allColumns(const Row& row) {
  addressColumns(row);
  timeColumns(row);
}

// The whole row, then its address and time halves.
void BM_HistoryRows(benchmark::State& state) { runRows<allColumns>(state); }
void BM_HistoryRowsAddresses(benchmark::State& state) { runRows<addressColumns>(state); }
void BM_HistoryRowsTimes(benchmark::State& state) { runRows<timeColumns>(state); }
BENCHMARK(BM_HistoryRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryRowsAddresses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryRowsTimes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
