// Times the toolbar's update when a page replaces its 2 MB address 100 times, as a script repeating
// history.replaceState can: once changing it only past what the field shows, once changing it where the
// field shows it. Each update, with the event-loop turn that lays out and paints what it changed, must
// stay under 2 ms, in the wide and the compact layout.

#include "bench_goal.h"
#include "varnel/browser/widgets/toolbar.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using varnel::browser::ToolbarInputs;
using varnel::browser::VarnelToolbar;

void BM_HugeAddressReplacedHundredTimes(benchmark::State& state) {
  const bool wide = state.range(0) != 0;
  const bool shownPartChanges = state.range(1) != 0;
  VarnelToolbar toolbar({}, nullptr);
  toolbar.resize(wide ? 1280 : 420, 72);
  toolbar.show();
  QApplication::processEvents();
  // Shown alone, the toolbar gives its field the focus: the page's address shows only outside an edit.
  if (QApplication::focusWidget()) QApplication::focusWidget()->clearFocus();
  QApplication::processEvents();
  const QString path(2 * 1024 * 1024, u'a');
  ToolbarInputs inputs;
  inputs.wide = wide;
  double worstMs = 0, totalMs = 0;
  int replaced = 0;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      const QString count = QString::number(++replaced);
      inputs.address = shownPartChanges ? QStringLiteral("https://www.example.com/") + count + path
                                        : QStringLiteral("https://www.example.com/") + path + count;
      QElapsedTimer step;
      step.start();
      toolbar.setInputs(inputs);
      QApplication::processEvents();
      const double ms = static_cast<double>(step.nsecsElapsed()) / 1e6;
      worstMs = std::max(worstMs, ms);
      totalMs += ms;
    }
  }
  state.counters["per_update_ms"] = totalMs / replaced;
  bench::reportGoal(state, "worst_ms", worstMs, {2});
}
BENCHMARK(BM_HugeAddressReplacedHundredTimes)
    ->ArgNames({"wide", "shown_part_changes"})
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
