// Prints one JSON object: the time the ad-block request filter spends on each request of a page with 200
// sub-requests (plain images, and images and tracker pixels that the lists block, all from a local server),
// which thread Qt calls it on, and the page's load time with the filter and with an interceptor that does
// nothing.

#include "fake_http_server.h"
#include "plugins/adblock/adblock_library.h"
#include "plugins/adblock/request_filter.h"
#include "plugins/webview/composition/window_composition.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace {

constexpr int kPlainImages = 150;
constexpr int kListedImages = 25;
constexpr int kTrackers = 25;
constexpr int kSubRequests = kPlainImages + kListedImages + kTrackers;
constexpr int kLoads = 10;

struct Samples {
  QMutex mutex;
  std::vector<double> micros;
  int blocked = 0;
  int offUiThread = 0;
};

// The filter under test, timed around each call.
class TimedFilter : public plugins::adblock::RequestFilter {
 public:
  TimedFilter(std::shared_ptr<const plugins::adblock::AdblockLibrary> library, Samples& samples)
      : RequestFilter(std::move(library), nullptr), samples_(samples) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const auto start = std::chrono::steady_clock::now();
    RequestFilter::interceptRequest(info);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const QMutexLocker lock(&samples_.mutex);
    samples_.micros.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
    samples_.blocked += info.changed() ? 1 : 0;
    samples_.offUiThread += QThread::currentThread() == qApp->thread() ? 0 : 1;
  }

 private:
  Samples& samples_;
};

class IdleInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  void interceptRequest(QWebEngineUrlRequestInfo&) override {}
};

QByteArray pageHtml(int run) {
  QByteArray html = "<html><head><title>Bench</title></head><body>";
  for (int i = 0; i < kPlainImages; ++i) {
    html += "<img src=\"/img/" + QByteArray::number(i) + ".gif?run=" + QByteArray::number(run) + "\">";
  }
  for (int i = 0; i < kListedImages; ++i) {
    html +=
        "<img src=\"/ads/banners/" + QByteArray::number(i) + ".gif?run=" + QByteArray::number(run) + "\">";
  }
  for (int i = 0; i < kTrackers; ++i) {
    html +=
        "<img src=\"/analytics.gif?t=" + QByteArray::number(i) + "&run=" + QByteArray::number(run) + "\">";
  }
  return html + "</body></html>";
}

// An event loop rather than QTest::qWaitFor, which sleeps between rounds: the fake server and the
// filter both run on this thread and would be slowed down with it.
double loadMs(QWebEnginePage& page, const QUrl& url) {
  QEventLoop loop;
  bool finished = false;
  const auto connection = QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  QElapsedTimer timer;
  timer.start();
  page.load(url);
  loop.exec();
  QObject::disconnect(connection);
  if (!finished) {
    std::cerr << "A load did not finish within 30 s." << std::endl;
    std::exit(1);
  }
  return timer.nsecsElapsed() / 1e6;
}

// Page data of a busy page: 1000 class names and 1000 ids, some of them names the lists hide.
QByteArray busyPageData() {
  nlohmann::json classes = nlohmann::json::array();
  nlohmann::json ids = nlohmann::json::array();
  for (int i = 0; i < 1000; ++i) {
    classes.push_back(i % 50 == 0 ? "ad_banner" : "item-" + std::to_string(i));
    ids.push_back(i % 50 == 0 ? "adsbox" : "node-" + std::to_string(i));
  }
  return QByteArray::fromStdString(nlohmann::json{{"classes", classes}, {"ids", ids}}.dump());
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  plugins::webview::chooseWebComposition();

  const auto library = plugins::adblock::AdblockLibrary::load(QStringLiteral(VARNEL_ADBLOCK_LIBRARY_PATH));
  if (!library) {
    std::cerr << "The ad-block library could not be loaded." << std::endl;
    return 1;
  }
  QElapsedTimer build;
  build.start();
  if (!library->initialize()) {
    std::cerr << "The filter engine could not be built." << std::endl;
    return 1;
  }
  const double buildMs = build.nsecsElapsed() / 1e6;

  test::FakeHttpServer server;
  server.route("GET", "/page", [](const test::FakeRequest& request) {
    const int run = QUrl(QString::fromLatin1(request.target)).query().section(u'=', 1).toInt();
    return test::FakeReply::text(pageHtml(run), 200, "text/html; charset=utf-8");
  });
  const test::FakeReply pixel = test::FakeReply::text(QByteArray("GIF89a"), 200, "image/gif");
  for (int i = 0; i < kPlainImages; ++i) {
    server.route("GET", "/img/" + QByteArray::number(i) + ".gif", pixel);
  }
  for (int i = 0; i < kListedImages; ++i) {
    server.route("GET", "/ads/banners/" + QByteArray::number(i) + ".gif", pixel);
  }
  server.route("GET", "/analytics.gif", pixel);

  QWebEngineProfile profile;
  QWebEnginePage page(&profile);
  QWebEngineView view;
  view.setPage(&page);
  view.resize(1024, 768);
  view.show();

  Samples samples;
  TimedFilter filter(library, samples);
  IdleInterceptor idle;
  std::vector<double> filteredLoads;
  std::vector<double> idleLoads;
  int run = 0;
  // The first load starts the renderer: left out of both series.
  page.setUrlRequestInterceptor(&idle);
  loadMs(page, server.url(QStringLiteral("/page?run=%1").arg(run++)));
  for (int i = 0; i < kLoads; ++i) {
    const QUrl idleUrl = server.url(QStringLiteral("/page?run=%1").arg(run++));
    page.setUrlRequestInterceptor(&idle);
    idleLoads.push_back(loadMs(page, idleUrl));
    const QUrl filteredUrl = server.url(QStringLiteral("/page?run=%1").arg(run++));
    filter.setPageUrl(filteredUrl);
    page.setUrlRequestInterceptor(&filter);
    filteredLoads.push_back(loadMs(page, filteredUrl));
  }
  page.setUrlRequestInterceptor(nullptr);

  // Building a page's hiding script holds the engine lock that the filter needs: the longest wait a
  // request can meet while a script is being built on the worker thread.
  const QByteArray pageData = busyPageData();
  std::vector<double> cosmeticMs;
  for (int i = 0; i < 20; ++i) {
    QElapsedTimer timer;
    timer.start();
    library->cosmeticScript("https://news.example/article", pageData);
    cosmeticMs.push_back(timer.nsecsElapsed() / 1e6);
  }

  const QMutexLocker lock(&samples.mutex);
  double total = 0;
  for (const double micros : samples.micros) {
    total += micros;
  }
  const nlohmann::ordered_json report = {
      {"engine_build_ms", buildMs},
      {"page_sub_requests", kSubRequests},
      {"loads", kLoads},
      {"requests_seen", samples.micros.size()},
      {"requests_blocked_per_load", static_cast<double>(samples.blocked) / kLoads},
      {"called_off_ui_thread", samples.offUiThread},
      {"filter_us_per_request",
       {{"mean", total / static_cast<double>(samples.micros.size())},
        {"median", percentile(samples.micros, 0.5)},
        {"p90", percentile(samples.micros, 0.9)},
        {"p99", percentile(samples.micros, 0.99)},
        {"max", percentile(samples.micros, 1.0)}}},
      {"filter_ms_per_page", total / 1000.0 / kLoads},
      {"cosmetic_script_ms_busy_page",
       {{"median", percentile(cosmeticMs, 0.5)}, {"max", percentile(cosmeticMs, 1.0)}}},
      {"page_load_ms_median",
       {{"idle_interceptor", percentile(idleLoads, 0.5)}, {"filter", percentile(filteredLoads, 0.5)}}},
  };
  std::cout << report.dump(2) << std::endl;
  return 0;
}
