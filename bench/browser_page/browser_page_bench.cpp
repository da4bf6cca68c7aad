// Times the browser page's steps that the user feels at once: switching to another of 20 live tabs and
// opening a new tab, each with the page rebuild it causes and the event-loop turn that lays the page
// out. Every step must stay within one frame (16 ms). Runs offscreen over a fake web-view host.

#include "fake_webview_hosts.h"
#include "foundation/preferences/memory_preference_store.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"

#include <QApplication>
#include <QCoroCore>
#include <QElapsedTimer>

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
    if (timer.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

struct Page {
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

  // Opens `count` more tabs, each showing a page with a set-up view, so all of them are live.
  QStringList openLiveTabs(int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i) {
      NewTab tab;
      tab.url = QStringLiteral("https://example.org/page/%1").arg(i);
      tab.title = QStringLiteral("Page %1").arg(i);
      const QString id = QCoro::waitFor(tabs().createTab(tab));
      waitUntil([&] { return browser->controllerFor(id) != nullptr; });
      ids.append(id);
    }
    settle();
    return ids;
  }
};

void BM_SwitchBetweenTwentyLiveTabs(benchmark::State& state) {
  Page page;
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
  state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_SwitchBetweenTwentyLiveTabs)->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_CreateFiftyTabs(benchmark::State& state) {
  double worstMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto page = std::make_unique<Page>();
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
  state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_CreateFiftyTabs)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
