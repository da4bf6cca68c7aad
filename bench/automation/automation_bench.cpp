// Reading a watched page and editing a full automation store. A page check reads at most 1 MiB of
// untrusted HTML: both a product page and a hostile one (unclosed tags, 10,000 meta tags, deeply nested
// JSON-LD) must read in under 40 ms, in time that grows with the size. One edit of a store holding 500
// records and 50 collection items of 12,000 characters each must stay under 100 ms, until the preference
// file on disk holds it.

#include "bench_goal.h"
#include "foundation/clock.h"
#include "foundation/preferences/file_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/page_observation.h"

#include <QCoroCore>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace varnel::services;

constexpr qsizetype kMiB = 1048576;

// Whole blocks are added until at most one more would fit, so the finished page lands within a
// block's length of `size`, counted in characters.
QString productPage(qsizetype size) {
  QString html = QStringLiteral(
      "<html><head><meta property=\"product:price:amount\" content=\"1,299.00\">"
      "<meta property=\"product:price:currency\" content=\"USD\">"
      "<script "
      "type=\"application/"
      "ld+json\">{\"@type\":\"Product\",\"offers\":{\"@type\":\"Offer\",\"price\":\"1299\","
      "\"availability\":\"https://schema.org/InStock\"}}</script><style>p{color:red}</style></head><body>");
  const QString block = QStringLiteral(
      "<div class=\"row\"><p>Fast shipping &amp; easy returns.</p><span>4.5 stars</span></div>\n");
  while (html.size() < size - block.size()) html += block;
  return html + QStringLiteral("</body></html>");
}

// The 10,000 meta tags take 27 fixed characters each plus their number twice, 347,780 in all, and
// the two scripts bring that to about 353,000. A smaller `size` adds no filler and gives a page
// longer than asked for, so the quarter MiB (262,144) used for the product page would not fit
// here, while half a MiB (524,288) does.
QString hostilePage(qsizetype size) {
  QString html;
  for (int i = 0; i < 10000; ++i) html += QStringLiteral("<meta name=\"k%1\" content='v%1'>").arg(i);
  html += QStringLiteral("<script type=\"application/ld+json\">") + QString(60, QLatin1Char('[')) +
          QStringLiteral("{\"@type\":\"Product\"}") + QString(60, QLatin1Char(']')) +
          QStringLiteral("</script>");
  // These opening brackets have no closing ones, so unlike the script before it, this text is not
  // valid JSON.
  html += QStringLiteral("<script type=\"application/ld+json\">") + QString(5000, QLatin1Char('[')) +
          QStringLiteral("</script>");
  // The filler holds no `>` at all. A reader that searched ahead for one from each `<` would run
  // to the end of the page every time, and its time would grow with the square of the size.
  const QString block = QStringLiteral("<div <span <meta <script \"unclosed ' <style x=");
  while (html.size() < size - block.size()) html += block;
  return html;
}

// The mean time of one read, beside the goal every page size shares.
template <typename Read>
void readAgainstGoal(benchmark::State& state, const QString& html, Read read) {
  QElapsedTimer all;
  all.start();
  for (auto _ : state) benchmark::DoNotOptimize(read(html));
  // A QString holds two bytes per character, hence the factor: a page of 1,048,576 characters
  // counts as 2 MiB per iteration.
  state.SetBytesProcessed(state.iterations() * html.size() * 2);
  bench::reportGoal(state, "mean_ms", all.nsecsElapsed() / 1e6 / static_cast<double>(state.iterations()),
                    {40});
}

void BM_ReadProductPage(benchmark::State& state) {
  readAgainstGoal(state, productPage(state.range(0)), &PageObservation::fromHtml);
}
// Each size is twice the one before, so linear reading shows as times that double while the byte
// rate stays about the same.
BENCHMARK(BM_ReadProductPage)->Arg(kMiB / 4)->Arg(kMiB / 2)->Arg(kMiB)->Unit(benchmark::kMillisecond);

void BM_ReadHostilePage(benchmark::State& state) {
  readAgainstGoal(state, hostilePage(state.range(0)), &PageObservation::fromHtml);
}
BENCHMARK(BM_ReadHostilePage)->Arg(kMiB / 2)->Arg(kMiB)->Unit(benchmark::kMillisecond);

void BM_EditAFullStore(benchmark::State& state) {
  QTemporaryDir folder;
  foundation::FilePreferenceStore prefs(folder.filePath(QStringLiteral("preferences.json")));
  // The store reaches `prefs` through a reference, so `prefs` is declared first and outlives it;
  // the folder comes before both because the file lives in it.
  auto store = std::make_shared<BrowserAutomationStore>(
      [&prefs]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs; },
      std::make_shared<foundation::MemorySecureStorage>());
  AutomationCollection collection{QStringLiteral("c"), QStringLiteral("Reading"), {}};
  for (int i = 0; i < 50; ++i) {
    collection.items.append({QStringLiteral("i%1").arg(i),
                             QStringLiteral("https://a.test/%1").arg(i),
                             QStringLiteral("Page"),
                             {},
                             QString(12000, QLatin1Char('t')),
                             foundation::Time::now(),
                             {}});
  }
  QCoro::waitFor(store->saveCollection(collection));
  for (int i = 0; i < 500; ++i) {
    AutomationWatch watch;
    watch.id = QStringLiteral("w%1").arg(i);
    watch.name = QStringLiteral("Watch %1").arg(i);
    watch.url = QStringLiteral("https://shop.test/%1").arg(i);
    QCoro::waitFor(store->saveWatch(watch));
  }
  // Carries the id of the first watch saved above, so the timed step edits a stored record instead
  // of adding a 501st.
  AutomationWatch edited;
  edited.id = QStringLiteral("w0");
  edited.name = QStringLiteral("Edited");
  edited.url = QStringLiteral("https://shop.test/0");
  double worstMs = 0;
  // Keeps the slowest save, not the mean, so a single slow write is enough to miss the goal.
  // Filling the store above is outside the timing.
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    QCoro::waitFor(store->saveWatch(edited));
    worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
  }
  bench::reportGoal(state, "worst_ms", worstMs, {100});
}
BENCHMARK(BM_EditAFullStore)->Unit(benchmark::kMillisecond);

}  // namespace
