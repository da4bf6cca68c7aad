// Times what a user feels of downloads: a 256 MiB download from a server on the loopback interface
// while the download card is shown, with the UI thread's responsiveness measured throughout (a probe
// timer every 4 ms; its lateness is what input would wait), and restoring a stored list of 200
// downloads at start-up. Goals: 50 MB/s or more with the 99th percentile of lateness under 16 ms;
// the restore under 20 ms. Runs offscreen.

#include "bench_goal.h"
#include "foundation/preferences/memory_preference_store.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/download_indicator.h"
#include "varnel/services/download_notifier.h"
#include "varnel/storage/local_store.h"
#include "varnel_platform/fake_known_folders.h"
#include "varnel_platform/fake_url_launcher.h"

#include <QApplication>
#include <QCoroCore>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

using varnel::DownloadItem;
using varnel::DownloadStatus;
using varnel::services::DownloadNotifier;

// That is 268.4 of the decimal megabytes the goal counts in, so a run at exactly 50 MB/s takes
// about 5.4 seconds.
constexpr std::size_t kDownloadBytes = 256u * 1024u * 1024u;

// Serves /big.bin from its own threads, so the UI thread only downloads.
class LoopbackServer {
 public:
  LoopbackServer() {
    server_.Get("/big.bin", [](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(kDownloadBytes, "application/octet-stream",
                                    [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                      static const std::string block(1 << 16, 'x');
                                      // Sends at most 64 KiB and leaves it to the library to call
                                      // again for the rest, so the 256 MiB go out in at least
                                      // 4,096 pieces from one shared block, with no buffer of the
                                      // full size.
                                      return sink.write(block.data(), std::min(length, block.size()));
                                    });
    });
    // Binding happens here and not on the thread, so `port_` is set before `url()` can be called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LoopbackServer() {
    // `stop` makes `listen_after_bind` return; without it the join would not end.
    server_.stop();
    thread_.join();
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/big.bin").arg(port_); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The container is declared last and so destroyed first, while the store, the preferences and the
// folder override still exist for what it built. The store's lambda holds `this`, so an `App` must
// stay at one address.
struct App {
  QTemporaryDir folder;
  varnel::platform::FakeKnownFolders known{folder.path(), std::nullopt};
  varnel::platform::KnownFoldersOverride useKnown{known};
  foundation::MemoryPreferenceStore prefs;
  std::shared_ptr<varnel::storage::LocalStore> store = std::make_shared<varnel::storage::LocalStore>(
      [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs; });
  foundation::ProviderContainer container;

  App() {
    container.overrideWith(varnel::app::localStoreProvider, [this](foundation::Ref&) { return store; });
    container.overrideWith(varnel::browser::tabManagerProvider, [this](foundation::Ref&) {
      return std::make_shared<varnel::browser::TabManager>(store);
    });
    container.overrideWith(varnel::platform::urlLauncherProvider,
                           [](foundation::Ref&) -> std::shared_ptr<varnel::platform::UrlLauncher> {
                             return std::make_shared<varnel::platform::FakeUrlLauncher>();
                           });
  }
  DownloadNotifier& downloads() { return *container.read(varnel::services::downloadProvider); }
};

// Sorts its own copy and picks the value at index share x count, rounded down: of 250 values, a
// share of 0.99 gives index 247. A share of 1.0 gives 250, past the end, and is held to 249, the
// largest value. Empty input returns 0 before `size() - 1` could wrap around.
double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values.at(
      std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size()))));
}

void BM_DownloadWithTheCardShown(benchmark::State& state) {
  LoopbackServer server;
  double mbPerSecond = 0;
  double p99Ms = 0;
  double worstMs = 0;
  for (auto _ : state) {
    App app;
    QCoro::waitFor(app.downloads().ready());
    QWidget window;
    window.resize(1000, 200);
    // The window owns the card and is declared after `app`, so the card is gone before the
    // container it was given.
    auto* card = new varnel::browser::DownloadIndicator(
        app.container, [] {}, &window);
    card->setGeometry(0, 100, 1000, 100);
    window.show();

    std::vector<double> lateness;
    QElapsedTimer sinceProbe;
    QTimer probe;
    // The default timer type may shift its ticks to save wake-ups, which would be counted as
    // lateness.
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(4);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      // Lateness is the gap since the last tick less the 4 ms that were due: a gap of 20 ms counts
      // as 16, and an early tick as 0.
      lateness.push_back(std::max(0.0, sinceProbe.nsecsElapsed() / 1e6 - 4.0));
      sinceProbe.restart();
    });

    varnel::DownloadRequest request;
    request.url = server.url();
    QElapsedTimer clock;
    clock.start();
    sinceProbe.start();
    probe.start();
    const QString id = QCoro::waitFor(app.downloads().startDownload(app.folder.path(), request));
    while (true) {
      const auto item = app.downloads().itemFor(id);
      if (!item || (item->status != DownloadStatus::active && item->status != DownloadStatus::pending)) break;
      // The probe's ticks and the card's painting run on this thread from here. The loop also ends
      // if the item disappears, which the check below reports as a failure.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    probe.stop();
    const auto done = app.downloads().itemFor(id);
    // The byte count is checked as well as the status, so a shortened file cannot pass for a fast
    // download.
    if (!done || done->status != DownloadStatus::completed ||
        done->bytesReceived != static_cast<qint64>(kDownloadBytes)) {
      state.SkipWithError("the download did not complete");
      return;
    }
    mbPerSecond = static_cast<double>(kDownloadBytes) / 1e6 / seconds;
    p99Ms = percentile(lateness, 0.99);
    worstMs = percentile(lateness, 1.0);
  }
  state.counters["ui_lateness_worst_ms"] = worstMs;
  bench::reportGoals(state,
                     {{"MB_per_s", mbPerSecond, {50, "MB/s", true}}, {"ui_lateness_p99_ms", p99Ms, {16}}});
}
BENCHMARK(BM_DownloadWithTheCardShown)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RestoreTwoHundredDownloads(benchmark::State& state) {
  QList<DownloadItem> stored;
  for (int i = 0; i < 200; ++i) {
    DownloadItem item;
    // Pads the number to twelve digits: item 7 ends in 000000000007, which keeps each id unique
    // and in the shape of a UUID.
    item.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
    item.url = QStringLiteral("https://files.example/report-%1.pdf").arg(i);
    item.fileName = QStringLiteral("report-%1.pdf").arg(i);
    // Every tenth item, 20 in all, is stored as still active, as if the app had closed during the
    // download, so the restore meets unfinished ones too.
    item.status = i % 10 == 0 ? DownloadStatus::active : DownloadStatus::completed;
    item.mimeType = QStringLiteral("application/pdf");
    item.bytesReceived = 1000 + i;
    item.totalBytes = 1000 + i;
    item.localPath = QStringLiteral("/nonexistent/Downloads/report-%1.pdf").arg(i);
    item.createdAt = foundation::Time::now();
    stored.append(item);
  }
  double worstMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<App>();
    // The list must be saved before `downloads()` is first called, since the timed step expects
    // the notifier to find it there. Building the app, saving and tearing down stay out of both
    // clocks.
    QCoro::waitFor(app->store->saveDownloads(stored));
    state.ResumeTiming();
    QElapsedTimer step;
    step.start();
    DownloadNotifier& downloads = app->downloads();
    QCoro::waitFor(downloads.ready());
    worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
    // An empty or partial list would be quick to restore, so the count guards the figure.
    if (downloads.state().size() != 200) state.SkipWithError("the stored list was not restored");
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  bench::reportGoal(state, "worst_ms", worstMs, {20});
}
BENCHMARK(BM_RestoreTwoHundredDownloads)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
