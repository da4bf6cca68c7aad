#include "varnel/services/omnibox_rows.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <ctime>

namespace {

using varnel::services::OmniboxLocalSources;
using varnel::services::OmniboxRows;

// A full library: 100 open tabs, 500 history entries and 1,000 bookmarks, few of which match, so one
// keystroke has to look at nearly everything before the rows are full.
OmniboxLocalSources library() {
  OmniboxLocalSources sources;
  for (int i = 0; i < 100; ++i) {
    varnel::BrowserTab tab;
    tab.tabId = QString::number(i);
    tab.url = QStringLiteral("https://www.site%1.example.com/articles/page-%1?ref=home").arg(i);
    tab.title = QStringLiteral("Article number %1 on an example site").arg(i);
    sources.tabs.append(tab);
  }
  for (int i = 0; i < 500; ++i) {
    sources.history.append(varnel::HistoryEntry{QString::number(i),
                                                QStringLiteral("https://news%1.example.org/story/%1").arg(i),
                                                QStringLiteral("Story %1 from the daily news").arg(i),
                                                {}});
  }
  for (int i = 0; i < 1000; ++i) {
    sources.bookmarks.append(varnel::Bookmark{QString::number(i),
                                              QStringLiteral("https://docs%1.example.net/guide/%1").arg(i),
                                              QStringLiteral("Guide %1 of the documentation").arg(i),
                                              std::nullopt,
                                              {}});
  }
  sources.bookmarks.append(varnel::Bookmark{"x", "https://zebra.example/", "Zebra facts", std::nullopt, {}});
  return sources;
}

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Goal: at most 0.2 ms of CPU per keystroke.
void localRowsOneKeystroke(benchmark::State& state) {
  constexpr double kGoalMs = 0.2;
  const OmniboxLocalSources sources = library();
  const double start = threadCpuMs();
  for (auto _ : state) {
    benchmark::DoNotOptimize(OmniboxRows::buildLocal(QStringLiteral("zebr"), sources));
  }
  const double perKeystroke = (threadCpuMs() - start) / static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = perKeystroke;
  state.SetLabel(QStringLiteral("goal <= %1 ms CPU: %2")
                     .arg(kGoalMs)
                     .arg(QLatin1String(perKeystroke <= kGoalMs ? "met" : "missed"))
                     .toStdString());
}
BENCHMARK(localRowsOneKeystroke)->Unit(benchmark::kMicrosecond);

void localRowsEmptyField(benchmark::State& state) {
  const OmniboxLocalSources sources = library();
  for (auto _ : state) {
    benchmark::DoNotOptimize(OmniboxRows::buildLocal(QString(), sources));
  }
}
BENCHMARK(localRowsEmptyField)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
