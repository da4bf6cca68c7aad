// Times what the user waits for in the browser menu and the tab switcher: the menu opening over 1,000
// bookmarks, 500 history entries and 200 downloads, the switcher opening over 200 tabs and each keystroke
// of its search (goal for each: one frame, 16 ms). Each step includes the event-loop turns that lay it
// out. Runs offscreen over a fake web-view host.

#include "bench_goal.h"
#include "foundation/time.h"
#include "offscreen_browser_page.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/history_notifier.h"
#include "varnel/browser/widgets/browser_menu.h"
#include "varnel/browser/widgets/tab_switcher_sheet.h"
#include "varnel/services/download_notifier.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_platform/fake_known_folders.h"

#include <QCoroCore>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using bench::settle;
using bench::waitUntil;

// A download folder of the benchmark's own, in place before the page is built and until it is gone.
struct DownloadFolder {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
};

struct Page : DownloadFolder, bench::OffscreenBrowserPage {
  void fillLibrary() {
    auto bookmarks = container.read(varnel::app::bookmarkProvider);
    for (int i = 0; i < 1000; ++i) {
      QCoro::waitFor(
          bookmarks->addBookmark({QString::number(i), QStringLiteral("https://site%1.example/").arg(i),
                                  QStringLiteral("Site %1").arg(i)}));
    }
    for (int i = 0; i < 500; ++i) {
      varnel::HistoryEntry entry;
      entry.id = QString::number(i);
      entry.url = QStringLiteral("https://visited%1.example/").arg(i);
      entry.title = QStringLiteral("Visited %1").arg(i);
      entry.visitedAt = foundation::Time::now();
      QCoro::waitFor(store->addHistory(entry));
    }
    QCoro::waitFor(container.read(varnel::app::historyProvider)->refresh());
    auto downloadList = container.read(varnel::services::downloadProvider);
    for (int i = 0; i < 200; ++i) {
      QCoro::waitFor(downloadList->saveBlobBytes("bytes", downloads.path(),
                                                 QStringLiteral("file%1.txt").arg(i), false, std::nullopt));
    }
    settle();
  }
};

// The first opening asks the keyring whether the user is signed in. Without a session bus in the
// environment, finding the keyring can mean starting a bus: run it with and without one
// (env -u DBUS_SESSION_BUS_ADDRESS under a display) and the first opening keeps its goal either way.
void BM_OpenMenuOverAFullLibrary(benchmark::State& state) {
  Page page;
  page.fillLibrary();
  double worstMs = 0;
  double firstMs = -1;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    page.browser->openMenuSheet();
    settle();
    const double ms = step.nsecsElapsed() / 1e6;
    if (firstMs < 0) firstMs = ms;
    worstMs = std::max(worstMs, ms);
    state.PauseTiming();
    auto* sheet = page.browser->findChild<varnel::design::SideSheet*>(QStringLiteral("browser-menu-sidebar"));
    if (sheet) sheet->dismiss();
    waitUntil([&] { return page.browser->menu() == nullptr; });
    settle();
    state.ResumeTiming();
  }
  state.counters["session_bus"] = qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ? 0 : 1;
  bench::reportGoals(state, {{"first_ms", firstMs, {16}}, {"worst_ms", worstMs, {16}}});
}
BENCHMARK(BM_OpenMenuOverAFullLibrary)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_OpenTabSwitcherOverTwoHundredTabs(benchmark::State& state) {
  Page page;
  page.addBackgroundTabs(199);
  double worstMs = 0;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    page.browser->openTabSwitcher();
    settle();
    worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
    state.PauseTiming();
    auto* sheet = page.browser->findChild<varnel::design::BottomSheet*>(QStringLiteral("tab-switcher-sheet"));
    if (sheet) sheet->dismiss();
    waitUntil([&] { return page.browser->tabSwitcher() == nullptr; });
    settle();
    state.ResumeTiming();
  }
  state.counters["tabs"] = static_cast<double>(page.tabs().state().tabs.size());
  bench::reportGoal(state, "worst_ms", worstMs, {16});
}
BENCHMARK(BM_OpenTabSwitcherOverTwoHundredTabs)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FilterTabSwitcherPerKeystroke(benchmark::State& state) {
  Page page;
  page.addBackgroundTabs(199);
  page.browser->openTabSwitcher();
  // Keystrokes come once the sheet rests, so each one repaints the cards in sight.
  auto* sheet = page.browser->findChild<varnel::design::BottomSheet*>(QStringLiteral("tab-switcher-sheet"));
  waitUntil([&] { return sheet->presence() >= 1; });
  settle();
  auto* switcher = page.browser->tabSwitcher();
  const QStringList typed = {QStringLiteral("p"),      QStringLiteral("pa"),    QStringLiteral("pag"),
                             QStringLiteral("page"),   QStringLiteral("page "), QStringLiteral("page 1"),
                             QStringLiteral("page 1"), QStringLiteral("page "), QStringLiteral("")};
  qsizetype next = 0;
  double worstMs = 0;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    switcher->setQuery(typed.at(next));
    settle();
    worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
    next = (next + 1) % typed.size();
  }
  bench::reportGoal(state, "worst_ms", worstMs, {16});
}
BENCHMARK(BM_FilterTabSwitcherPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(90);

}  // namespace
