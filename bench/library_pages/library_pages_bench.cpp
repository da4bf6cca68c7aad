// The library pages' work per keystroke and per list: filtering 10,000 bookmarks for one more typed
// letter (the derived texts are cached with the list, so only the comparison runs; goal: under 10 ms),
// building that cache once per list, and grouping 500 history entries by day (goal: under 2 ms).

#include "varnel/browser/url_cleaner.h"
#include "varnel/pages/history_day_groups.h"
#include "varnel/pages/library_search_index.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using varnel::pages::LibrarySearchIndex;

QList<LibrarySearchIndex::Entry> bookmarkEntries(int count) {
  QList<LibrarySearchIndex::Entry> entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) {
    const QString n = QString::number(i);
    const QString url = QStringLiteral("https://www.site") + QString::number(i % 700) +
                        QStringLiteral(".example/articles/some-long-slug-") + n + QStringLiteral("?ref=home");
    const QString title = i % 4 == 0 ? QString() : QStringLiteral("Saved page number ") + n;
    entries.append({title, varnel::browser::UrlCleaner::bookmarkTitle(title, url), url});
  }
  return entries;
}

void FilterTenThousandBookmarks(benchmark::State& state) {
  const LibrarySearchIndex index(bookmarkEntries(10000));
  const QStringList typed = {QStringLiteral("s"), QStringLiteral("sl"), QStringLiteral("slu"),
                             QStringLiteral("slug-9"), QStringLiteral("page number 99")};
  int at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.matches(typed[at++ % typed.size()]));
  }
}
BENCHMARK(FilterTenThousandBookmarks)->Unit(benchmark::kMillisecond);

void IndexTenThousandBookmarks(benchmark::State& state) {
  const QList<LibrarySearchIndex::Entry> entries = bookmarkEntries(10000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LibrarySearchIndex(entries));
  }
}
BENCHMARK(IndexTenThousandBookmarks)->Unit(benchmark::kMillisecond);

void GroupFiveHundredHistoryEntries(benchmark::State& state) {
  const foundation::Time now = foundation::Time::now();
  QList<varnel::HistoryEntry> entries;
  QList<int> shown;
  for (int i = 0; i < 500; ++i) {
    entries.append({QString::number(i), QStringLiteral("https://example.com/") + QString::number(i),
                    QStringLiteral("Page"), now - std::chrono::minutes(47 * i)});
    shown.append(i);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(varnel::pages::historyListLines(entries, shown));
  }
}
BENCHMARK(GroupFiveHundredHistoryEntries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
