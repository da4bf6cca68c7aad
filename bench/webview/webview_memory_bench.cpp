// Prints one JSON object: the resident memory of the main process (not Chromium's own processes) after
// each of seven rounds of opening 30 views on a local page and closing them again. Memory freed when
// views close must go back to the system: the last round should stay within 1.3 times the first.

#include "bench_goal.h"
#include "engine/messenger.h"
#include "engine/view_registry.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "plugins/webview/composition/window_composition.h"
#include "plugins/webview/webview_plugin.h"
#include "resident_memory.h"
#include "run_task.h"
#include "webview_windows/webview_controller.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using webview_windows::LoadingState;
using webview_windows::WebviewController;

constexpr int kRounds = 7;
constexpr int kViews = 30;

using bench::residentMiB;

void load(WebviewController& controller, const QString& url) {
  bool completed = false;
  auto subscription = controller.loadingState().listen([&completed](LoadingState state) {
    completed = completed || state == LoadingState::navigationCompleted;
  });
  test::runTask(controller.loadUrl(url));
  if (!test::runEventsUntil([&completed] { return completed; }, std::chrono::seconds(30))) {
    std::cerr << "A page did not load within 30 s." << std::endl;
    std::exit(1);
  }
}

void openAndClose(engine::Messenger* app, engine::ViewRegistry& views, const QString& url) {
  std::vector<std::shared_ptr<WebviewController>> controllers;
  for (int i = 0; i < kViews; ++i) {
    auto controller = std::make_shared<WebviewController>(app);
    test::runTask(controller->initialize(false));
    // Shown, as a tab is while it is active.
    QWidget* view = views.view(controller->textureId());
    view->resize(1024, 768);
    view->show();
    load(*controller, url + QStringLiteral("?view=%1").arg(i));
    controllers.push_back(controller);
  }
  for (auto& controller : controllers) test::runTask(controller->dispose());
  controllers.clear();
  // Chromium finishes closing pages on later turns of the event loop.
  QTest::qWait(3000);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  plugins::webview::chooseWebComposition();
  QTemporaryDir data;

  test::FakeHttpServer server;
  QByteArray page = "<html><head><title>Bench</title></head><body>";
  for (int i = 0; i < 200; ++i) page += "<p>A paragraph of a page served from 127.0.0.1, with some text.</p>";
  page += "</body></html>";
  server.route("GET", "/page", test::FakeReply::text(page, 200, "text/html; charset=utf-8"));

  auto [appEnd, hostEnd] = engine::Messenger::createPair();
  engine::ViewRegistry views;
  auto plugin = std::make_unique<plugins::webview::WebviewPlugin>(hostEnd.get(), views, data.path());

  const double atStart = residentMiB();
  std::vector<double> rounds;
  for (int round = 0; round < kRounds; ++round) {
    openAndClose(appEnd.get(), views, server.url("/page").toString());
    rounds.push_back(residentMiB());
  }

  nlohmann::ordered_json report = {
      {"views_per_round", kViews},
      {"main_process_resident_mib_at_start", atStart},
      {"main_process_resident_mib_after_each_round", rounds},
      {"last_round_over_first", rounds.back() / rounds.front()},
      {"goal", bench::goalNote(rounds.back() / rounds.front(), {1.3, "times the first round"})},
  };
  std::cout << report.dump(2) << std::endl;
  plugin.reset();
  return 0;
}
