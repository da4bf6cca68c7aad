// Times the browser page's steps that the user feels at once: switching to another of 20 live tabs and
// opening a new tab, each with the page rebuild it causes and the event-loop turn that lays the page
// out. Every step must stay within one frame (16 ms). Runs offscreen over a fake web-view host.

#include "bench_goal.h"
#include "offscreen_browser_page.h"

#include <QCoroCore>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using bench::OffscreenBrowserPage;
using bench::settle;
using varnel::browser::NewTab;

void BM_SwitchBetweenTwentyLiveTabs(benchmark::State& state) {
  OffscreenBrowserPage page;
  const QStringList ids = page.openLiveTabs(20);
  qsizetype next = 0;
  double worstMs = 0;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    page.tabs().switchTab(ids.at(next));
    settle();
    worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
    next = (next + 1) % ids.size();
  }
  state.counters["live_views"] = static_cast<double>(page.browser->pageState().liveTabIds().size());
  bench::reportGoal(state, "worst_ms", worstMs, {16});
}
BENCHMARK(BM_SwitchBetweenTwentyLiveTabs)->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_CreateFiftyTabs(benchmark::State& state) {
  double worstMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<OffscreenBrowserPage>();
    state.ResumeTiming();
    for (int i = 0; i < 50; ++i) {
      QElapsedTimer step;
      step.start();
      QCoro::waitFor(page->tabs().createTab(NewTab{}));
      settle();
      worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
    }
    state.PauseTiming();
    page.reset();
    state.ResumeTiming();
  }
  state.counters["per_tab_ms"] =
      benchmark::Counter(50.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bench::reportGoal(state, "worst_ms", worstMs, {16});
}
BENCHMARK(BM_CreateFiftyTabs)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
