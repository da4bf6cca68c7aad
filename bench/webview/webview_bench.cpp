// Prints one JSON object: load times of a local page from loadUrl to navigationCompleted, and the
// resident memory of the browser's processes with ten views open.

#include "engine/messenger.h"
#include "engine/view_registry.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "plugins/webview/composition/window_composition.h"
#include "plugins/webview/webview_plugin.h"
#include "run_task.h"
#include "webview_windows/webview_controller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using webview_windows::LoadingState;
using webview_windows::WebviewController;

constexpr int kLoads = 20;
constexpr int kViews = 10;

// Resident set of a process and all its descendants (Chromium's renderer, GPU and utility processes).
qint64 residentKiB(qint64 pid) {
  // Adds the process's own figure, then calls itself for each child. A process that has ended in
  // the meantime has no files to open and adds 0. Pages shared between processes are counted once
  // in each of them, so the sum can exceed the memory really in use.
  qint64 total = 0;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) {
        // From a line such as "VmRSS:   2048 kB", this drops the six-character label and the
        // padding and takes the first word, 2048.
        total += line.mid(6).trimmed().split(' ').value(0).toLongLong();
      }
    }
  }
  // The kernel lists children under the thread that started them, so the lists of all threads are
  // read, not just the main one's.
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(tasks.filePath(task + QStringLiteral("/children")));
    if (children.open(QIODevice::ReadOnly)) {
      for (const QByteArray& child : children.readAll().split(' ')) {
        // The list ends with a space, which leaves an empty last piece after the split.
        if (!child.trimmed().isEmpty()) {
          total += residentKiB(child.trimmed().toLongLong());
        }
      }
    }
  }
  return total;
}

// Milliseconds from sending loadUrl until the view reports navigationCompleted.
double timeLoad(WebviewController& controller, const QString& url) {
  // Set once and kept, so a later state cannot clear it. The listener refers to this local and is
  // attached before the load is sent, so a completion that arrives while loadUrl still runs is not
  // missed.
  bool completed = false;
  auto subscription = controller.loadingState().listen([&completed](LoadingState state) {
    completed = completed || state == LoadingState::navigationCompleted;
  });
  QElapsedTimer timer;
  timer.start();
  test::runTask(controller.loadUrl(url));
  if (!test::runEventsUntil([&completed] { return completed; }, std::chrono::seconds(30))) {
    std::cerr << "A load did not complete within 30 s." << std::endl;
    // Ends the program instead of returning a time, which would otherwise enter the report as a
    // measured load.
    std::exit(1);
  }
  return timer.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt needs this attribute set before the application object is created.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  plugins::webview::chooseWebComposition();
  QTemporaryDir data;

  test::FakeHttpServer server;
  server.route("GET", "/page",
               test::FakeReply::text("<html><head><title>Bench</title></head><body><h1>Local page</h1>"
                                     "<p>A small page served from 127.0.0.1.</p></body></html>",
                                     200, "text/html; charset=utf-8"));

  // The controllers talk through one end and the plugin through the other. The plugin also shares
  // the view registry, where main looks up each controller's widget by its texture id.
  auto [appEnd, hostEnd] = engine::Messenger::createPair();
  engine::ViewRegistry views;
  auto plugin = std::make_unique<plugins::webview::WebviewPlugin>(hostEnd.get(), views, data.path());

  std::vector<std::shared_ptr<WebviewController>> controllers;
  for (int i = 0; i < kViews; ++i) {
    auto controller = std::make_shared<WebviewController>(appEnd.get());
    // Has to finish first, because the texture id is used right after it to find the view.
    test::runTask(controller->initialize(false));
    // Shown, as a tab is: hidden pages have their timers slowed down.
    QWidget* view = views.view(controller->textureId());
    view->resize(1024, 768);
    view->show();
    controllers.push_back(controller);
  }

  // The first load also starts the renderer: report it apart from the warm loads.
  const double firstLoadMs = timeLoad(*controllers[0], server.url("/page?first").toString());
  std::vector<double> loads;
  for (int i = 0; i < kLoads; ++i) {
    // The number in the query gives each load an address of its own.
    loads.push_back(timeLoad(*controllers[0], server.url(QStringLiteral("/page?n=%1").arg(i)).toString()));
  }
  // The report picks its figures by position, so the loads must be in order. Of 20, the median is
  // index 10, the upper of the two middle values, and p90 is index 18, the second slowest.
  std::sort(loads.begin(), loads.end());

  // View 0 has already loaded pages. The others get one each so that the memory figure covers ten
  // views with content; their load times are not kept.
  for (int i = 1; i < kViews; ++i) {
    timeLoad(*controllers[static_cast<std::size_t>(i)],
             server.url(QStringLiteral("/page?view=%1").arg(i)).toString());
  }
  // Keeps handling events for a second, so work left over from the loads can run before memory is
  // read.
  QTest::qWait(1000);
  const qint64 memoryKiB = residentKiB(QCoreApplication::applicationPid());

  nlohmann::ordered_json report = {
      {"first_load_ms", firstLoadMs},
      {"load_to_navigation_completed_ms",
       {{"runs", kLoads},
        {"median", loads[loads.size() / 2]},
        {"p90", loads[loads.size() * 9 / 10]},
        {"max", loads.back()}}},
      {"open_views", kViews},
      {"resident_memory_mib_all_processes", memoryKiB / 1024.0},
  };
  std::cout << report.dump(2) << std::endl;

  // The controllers are disposed while the plugin still exists at the other end of the messenger;
  // only then is the plugin destroyed, ahead of the registry and the messenger end it was given.
  for (auto& controller : controllers) {
    test::runTask(controller->dispose());
  }
  plugin.reset();
  return 0;
}
