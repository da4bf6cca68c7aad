// The library pages' work per keystroke and per list: filtering 10,000 bookmarks for one more typed
// letter (the derived texts are cached with the list, so only the comparison runs; goal: under 10 ms),
// building that cache once per list, opening the bookmarks page on 10,000 bookmarks up to its first
// drawn screen (every row measured), one typed letter on that open page (search, rows measured again,
// screen drawn), and grouping 500 history entries by day (goal: under 2 ms). Offscreen, with the
// stored data in a temporary folder.

#include "bench_goal.h"
#include "foundation/provider_container.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/pages/bookmark_list_model.h"
#include "varnel/pages/bookmark_list_view.h"
#include "varnel/pages/bookmarks_page.h"
#include "varnel/pages/history_day_groups.h"
#include "varnel/pages/library_search_index.h"
#include "varnel/storage/local_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>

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
  QElapsedTimer all;
  all.start();
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.matches(typed[at++ % typed.size()]));
  }
  bench::reportGoal(state, "mean_ms", all.nsecsElapsed() / 1e6 / static_cast<double>(state.iterations()),
                    {10});
}
BENCHMARK(FilterTenThousandBookmarks)->Unit(benchmark::kMillisecond);

void IndexTenThousandBookmarks(benchmark::State& state) {
  const QList<LibrarySearchIndex::Entry> entries = bookmarkEntries(10000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LibrarySearchIndex(entries));
  }
}
BENCHMARK(IndexTenThousandBookmarks)->Unit(benchmark::kMillisecond);

// Every benchmark reads and writes only a temporary folder.
QTemporaryDir& profileFolder() {
  static QTemporaryDir folder;
  qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
  qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
  return folder;
}

QList<varnel::Bookmark> bookmarks(int count) {
  QList<varnel::Bookmark> list;
  list.reserve(count);
  const foundation::Time now = foundation::Time::now();
  for (const LibrarySearchIndex::Entry& entry : bookmarkEntries(count)) {
    list.append({QString::number(list.size()), entry.url, entry.title, std::nullopt, now});
  }
  return list;
}

// The list model's share of opening: display titles of 10,000 bookmarks.
void ModelOfTenThousandBookmarks(benchmark::State& state) {
  const QList<varnel::Bookmark> list = bookmarks(10000);
  for (auto _ : state) {
    varnel::pages::BookmarkListModel model;
    model.setBookmarks(list);
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(ModelOfTenThousandBookmarks)->Unit(benchmark::kMillisecond);

void OpenTenThousandBookmarks(benchmark::State& state) {
  profileFolder();
  foundation::ProviderContainer container;
  QCoro::waitFor(container.read(varnel::app::localStoreProvider)->saveBookmarks(bookmarks(10000)));
  QCoro::waitFor(container.read(varnel::app::bookmarkProvider)->ready());
  for (auto _ : state) {
    varnel::pages::BookmarksPage page(container);
    page.resize(1000, 800);
    page.show();
    // Every row is measured, then the first screen drawn.
    while (!page.list()->visualRect(page.model()->index(0)).isValid()) QCoreApplication::processEvents();
    page.repaint();
    benchmark::DoNotOptimize(page.model()->rowCount());
  }
}
BENCHMARK(OpenTenThousandBookmarks)->Unit(benchmark::kMillisecond);

// One typed letter on the open page: the search, the rows left measured again and the screen drawn.
void KeystrokeOnTenThousandBookmarks(benchmark::State& state) {
  profileFolder();
  foundation::ProviderContainer container;
  QCoro::waitFor(container.read(varnel::app::localStoreProvider)->saveBookmarks(bookmarks(10000)));
  QCoro::waitFor(container.read(varnel::app::bookmarkProvider)->ready());
  varnel::pages::BookmarksPage page(container);
  page.resize(1000, 800);
  page.show();
  page.setQuery(QStringLiteral("x"));
  const QStringList typed = {QStringLiteral("s"), QStringLiteral("sl"), QStringLiteral("slu"),
                             QStringLiteral("slug-9"), QStringLiteral("page number 99")};
  int at = 0;
  for (auto _ : state) {
    page.setQuery(typed[at++ % typed.size()]);
    page.list()->doItemsLayout();
    page.repaint();
  }
}
BENCHMARK(KeystrokeOnTenThousandBookmarks)->Unit(benchmark::kMillisecond);

void GroupFiveHundredHistoryEntries(benchmark::State& state) {
  const foundation::Time now = foundation::Time::now();
  QList<varnel::HistoryEntry> entries;
  QList<int> shown;
  for (int i = 0; i < 500; ++i) {
    entries.append({QString::number(i), QStringLiteral("https://example.com/") + QString::number(i),
                    QStringLiteral("Page"), now - std::chrono::minutes(47 * i)});
    shown.append(i);
  }
  QElapsedTimer all;
  all.start();
  for (auto _ : state) {
    benchmark::DoNotOptimize(varnel::pages::historyListLines(entries, shown));
  }
  bench::reportGoal(state, "mean_ms", all.nsecsElapsed() / 1e6 / static_cast<double>(state.iterations()),
                    {2});
}
BENCHMARK(GroupFiveHundredHistoryEntries)->Unit(benchmark::kMicrosecond);

}  // namespace
