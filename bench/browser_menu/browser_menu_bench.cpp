// Times what the user waits for in the browser menu and the tab switcher: the menu opening over 1,000
// bookmarks, 500 history entries and 200 downloads (goal: one frame, 16 ms), the switcher opening over
// 200 tabs (goal: 50 ms) and each keystroke of its search (goal: 16 ms). Each step includes the event-loop
// turns that lay it out. Runs offscreen over a fake web-view host.

#include "fake_webview_hosts.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/time.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/history_notifier.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/browser_menu.h"
#include "varnel/browser/widgets/tab_switcher_sheet.h"
#include "varnel/services/download_notifier.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_platform/fake_known_folders.h"

#include <QApplication>
#include <QCoroCore>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using varnel::browser::NewTab;
using varnel::browser::TabManager;
using varnel::browser::VarnelBrowser;

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

bool waitUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

struct Page {
  QTemporaryDir downloads;
  varnel::platform::FakeKnownFolders folders{downloads.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useFolders{folders};
  foundation::MemoryPreferenceStore prefs;
  std::shared_ptr<varnel::storage::LocalStore> store;
  engine::ViewRegistry views;
  test::FakeWebviewHosts hosts{views};
  varnel::app::WindowFrameController frame;
  foundation::ProviderContainer container;
  std::unique_ptr<VarnelBrowser> browser;
  int nextId = 0;

  Page() {
    store = std::make_shared<varnel::storage::LocalStore>(
        [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs; });
    container.overrideWith(varnel::app::localStoreProvider, [this](foundation::Ref&) { return store; });
    container.overrideWith(varnel::browser::tabManagerProvider, [this](foundation::Ref&) {
      return std::make_shared<TabManager>(store, [this] { return QStringLiteral("tab-%1").arg(++nextId); });
    });
    varnel::browser::BrowserPageEnvironment env;
    env.messenger = hosts.appMessenger();
    env.views = &views;
    env.frame = &frame;
    browser = std::make_unique<VarnelBrowser>(container, env, std::nullopt);
    browser->resize(1280, 800);
    browser->show();
    waitUntil([this] { return browser->sessionRestored(); });
  }
  ~Page() { browser.reset(); }

  TabManager& tabs() { return *container.read(varnel::browser::tabManagerProvider); }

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

void BM_OpenMenuOverAFullLibrary(benchmark::State& state) {
  Page page;
  page.fillLibrary();
  double worstMs = 0;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    page.browser->openMenuSheet();
    settle();
    worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
    state.PauseTiming();
    auto* sheet = page.browser->findChild<varnel::design::SideSheet*>(QStringLiteral("browser-menu-sidebar"));
    if (sheet) sheet->dismiss();
    waitUntil([&] { return page.browser->menu() == nullptr; });
    settle();
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_OpenMenuOverAFullLibrary)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_OpenTabSwitcherOverTwoHundredTabs(benchmark::State& state) {
  Page page;
  for (int i = 0; i < 199; ++i) {
    NewTab tab;
    tab.url = QStringLiteral("https://example.org/page/%1").arg(i);
    tab.title = QStringLiteral("Page %1").arg(i);
    tab.activate = false;
    QCoro::waitFor(page.tabs().createTab(tab));
  }
  settle();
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
  state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_OpenTabSwitcherOverTwoHundredTabs)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FilterTabSwitcherPerKeystroke(benchmark::State& state) {
  Page page;
  for (int i = 0; i < 199; ++i) {
    NewTab tab;
    tab.url = QStringLiteral("https://example.org/page/%1").arg(i);
    tab.title = QStringLiteral("Page %1").arg(i);
    tab.activate = false;
    QCoro::waitFor(page.tabs().createTab(tab));
  }
  page.browser->openTabSwitcher();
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
  state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_FilterTabSwitcherPerKeystroke)->Unit(benchmark::kMillisecond)->Iterations(90);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
