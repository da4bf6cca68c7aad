// Prints one JSON object: the longest the UI thread waited (a 10 ms timer on it measures the gaps) while
// hostile input arrived, with a goal of 200 ms each:
// - the browser page (its tab's web view over a fake host, so only the browser's own work is counted)
//   gets one file message of 24 Mi characters after a click, posted once as an object and once as JSON
//   text in a string (as the page bridge posts), each timed from its arrival until the question about
//   the file is up. It runs first, so that no earlier case has left the process memory of that size to
//   reuse;
// - a page posts ten objects of 100,000 keys (1.5 MB each) through window.chrome.webview.postMessage (a
//   plain page is shown first, so that the view's first frame is not counted);
// - a page posts a 24 Mi-character message every 50 ms for 10 s (with the main process's memory
//   before, at its highest and after);
// - a fake cloud on 127.0.0.1 streams four events of 90,000 keys each (under the 1 MiB event limit).

#include "engine/messenger.h"
#include "engine/view_registry.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "fake_olvek_cloud.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "held_store.h"
#include "offscreen_browser_page.h"
#include "plugins/webview/composition/window_composition.h"
#include "plugins/webview/webview_plugin.h"
#include "resident_memory.h"
#include "run_task.h"
#include "varnel/browser/page_message.h"
#include "varnel/browser/widgets/page_question_sheet.h"
#include "varnel/security/ai_data_guard.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel/storage/local_store.h"
#include "webview_windows/webview_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroAsyncGenerator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

using webview_windows::WebviewController;

constexpr double kGoalMs = 200;
// A page ends by posting {done: true}; on a machine busy with other work that may take minutes.
constexpr int kWaitLimitMs = 600000;

using bench::residentMiB;

// A timer every 10 ms on the UI thread: the longest gap between its ticks is the longest the UI waited.
class WaitProbe {
 public:
  WaitProbe() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      longestMs_ = std::max(longestMs_, static_cast<double>(since_.nsecsElapsed()) / 1e6);
      since_.restart();
      peakMiB_ = std::max(peakMiB_, residentMiB());
    });
    since_.start();
    timer_.start();
  }

  // The wait still going on counts: the event that ends a case may come at the end of the longest wait,
  // before the timer could tick again.
  double longestMs() const { return std::max(longestMs_, static_cast<double>(since_.nsecsElapsed()) / 1e6); }
  double peakMiB() const { return peakMiB_; }

 private:
  QTimer timer_;
  QElapsedTimer since_;
  double longestMs_ = 0;
  double peakMiB_ = 0;
};

nlohmann::ordered_json figure(double longestMs) {
  return {{"longest_ui_wait_ms", longestMs},
          {"goal_ms", kGoalMs},
          {"goal", longestMs <= kGoalMs ? "met" : "missed"}};
}

test::FakeReply page(const QByteArray& script) {
  return test::FakeReply::text("<html><body><script>" + script + "</script></body></html>", 200,
                               "text/html; charset=utf-8");
}

// Loads the page and runs the event loop until it posts {done: true}, which sets `done`.
void loadPage(WebviewController& controller, const QString& url, bool& done) {
  done = false;
  test::runTask(controller.loadUrl(url));
  if (!test::runEventsUntil([&done] { return done; }, std::chrono::milliseconds(kWaitLimitMs))) {
    std::cerr << "The page " << url.toStdString() << " did not finish within ten minutes." << std::endl;
    std::exit(1);
  }
}

nlohmann::ordered_json runPage(WebviewController& controller, const QString& url, bool& done) {
  const double before = residentMiB();
  WaitProbe probe;
  loadPage(controller, url, done);
  nlohmann::ordered_json result = figure(probe.longestMs());
  QTest::qWait(1000);
  result["resident_mib"] = {{"before", before}, {"highest", probe.peakMiB()}, {"after", residentMiB()}};
  return result;
}

QByteArray objectOfManyKeys(int count) {
  QByteArray text = "{";
  for (int i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":0";
  return text + "}";
}

nlohmann::ordered_json runCloudStream() {
  test::FakeOlvekCloud cloud;
  const varnel::services::OlvekCloudOriginOverride origin(cloud.origin());
  foundation::MemoryPreferenceStore prefs;
  test::HeldStore held(&prefs);
  varnel::PrivacySettings settings;
  settings.aiConsentVersion = 1;
  test::runTask(prefs.setString(QString::fromLatin1(varnel::storage::LocalStore::kPrivacySettingsKey),
                                foundation::dumpJson(settings.toMap())));
  const auto guests = std::make_shared<varnel::services::GuestManager>(varnel::services::GuestManagerOptions{
      held.source(), std::make_shared<foundation::MemorySecureStorage>(), {}, {}});
  const varnel::security::AiDataGuard guard(varnel::security::AiDataGuard::storedSettings(held.source()));
  varnel::services::OlvekCloudClient client(guests, guard);
  QList<QByteArray> events;
  for (int i = 0; i < 4; ++i) events.append(test::sseEvent(objectOfManyKeys(90000), "token"));
  cloud.setChatEvents(events);

  WaitProbe probe;
  QString failure;
  auto reading = [&]() -> QCoro::Task<void> {
    try {
      QCoro::AsyncGenerator<QString> stream =
          client.streamChat(foundation::Json::object(), QStringLiteral("q"));
      auto piece = co_await stream.begin();
      while (piece != stream.end()) co_await ++piece;
    } catch (const std::exception& error) {
      failure = QString::fromUtf8(error.what());
    }
  };
  test::runTask(reading());
  nlohmann::ordered_json result = figure(probe.longestMs());
  result["stream_ended_with"] = failure.toStdString();
  return result;
}

// A file of the largest size the browser asks about, with a note beside it that fills the message to
// 24 Mi characters.
QString fileMessageOf24Mi() {
  QByteArray bytes(varnel::browser::PageMessage::kMaxFileBytes, Qt::Uninitialized);
  QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  QString text =
      QStringLiteral(R"({"type":"blob_download","suggestedFileName":"big.bin","mimeType":"a/b","dataUrl":)"
                     R"("data:a/b;base64,)") +
      QString::fromLatin1(bytes.toBase64()) + QStringLiteral(R"(","note":")");
  text += QString(24 * 1024 * 1024 - text.size() - 2, QLatin1Char('x'));
  return text + QStringLiteral("\"}");
}

nlohmann::ordered_json runBrowserPageFileMessages() {
  using engine::EncodableMap;
  using engine::EncodableValue;
  bench::OffscreenBrowserPage page;
  const QString tab = page.openLiveTabs(1).front();
  const std::int64_t view = page.browser->controllerFor(tab)->textureId();
  const auto question = [&page]() -> varnel::browser::PageQuestionSheet* {
    auto* sheet =
        page.browser->findChild<varnel::browser::PageQuestionSheet*>(QStringLiteral("page-file-dialog"));
    return sheet && sheet->isVisible() && sheet->isOpen() ? sheet : nullptr;
  };
  const QString file = fileMessageOf24Mi();
  nlohmann::ordered_json result;
  const auto post = [&](const char* name, const QString& text) {
    page.hosts.send(view, QStringLiteral("browserEvent"),
                    EncodableMap{{EncodableValue("kind"), EncodableValue("userInput")}});
    WaitProbe probe;
    page.hosts.send(view, QStringLiteral("webMessageReceived"), EncodableValue(text));
    const bool asked = bench::waitUntil([&question] { return question() != nullptr; }, kWaitLimitMs);
    result[name] = figure(probe.longestMs());
    result[name]["asked"] = asked;
    if (asked) {
      question()->findChild<QAbstractButton*>(QStringLiteral("page-file-dialog-no"))->click();
      bench::waitUntil([&question] { return question() == nullptr; }, kWaitLimitMs);
    }
  };
  post("posted_as_an_object", file);
  post("posted_as_json_text_in_a_string",
       QString::fromStdString(nlohmann::ordered_json(file.toStdString()).dump()));
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  plugins::webview::chooseWebComposition();
  QTemporaryDir data;
  qputenv("XDG_CONFIG_HOME", data.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("data")).toUtf8());

  test::FakeHttpServer server;
  server.route("GET", "/plain", page("window.chrome.webview.postMessage({done: true});"));
  server.route("GET", "/keys",
               page("var big = {};"
                    "for (var i = 0; i < 100000; i++) { big['key' + i] = i; }"
                    "for (var n = 0; n < 10; n++) { window.chrome.webview.postMessage(big); }"
                    "window.chrome.webview.postMessage({done: true});"));
  server.route("GET", "/flood",
               page("var text = 'x'.repeat(24 * 1024 * 1024);"
                    "var sent = 0;"
                    "var flood = setInterval(function () {"
                    "  window.chrome.webview.postMessage(text);"
                    "  if (++sent === 200) {"
                    "    clearInterval(flood);"
                    "    setTimeout(function () { window.chrome.webview.postMessage({done: true}); }, 3000);"
                    "  }"
                    "}, 50);"));

  auto [appEnd, hostEnd] = engine::Messenger::createPair();
  engine::ViewRegistry views;
  auto plugin = std::make_unique<plugins::webview::WebviewPlugin>(hostEnd.get(), views, data.path());
  auto controller = std::make_shared<WebviewController>(appEnd.get());
  test::runTask(controller->initialize(false));
  // Shown, as a tab is: hidden pages have their timers slowed down.
  QWidget* view = views.view(controller->textureId());
  view->resize(1024, 768);
  view->show();

  // A view's messages can be listened to once: one listener serves both pages.
  bool done = false;
  auto subscription = controller->webMessage().listen(
      [&done](const nlohmann::ordered_json& message) { done = done || message.contains("done"); },
      [](const QString&) {});
  nlohmann::ordered_json report;
  report["browser_page_reads_a_file_message_of_24_mi_characters"] = runBrowserPageFileMessages();
  loadPage(*controller, server.url("/plain").toString(), done);
  report["page_posts_ten_objects_of_100000_keys"] =
      runPage(*controller, server.url("/keys").toString(), done);
  report["page_posts_24_mi_characters_every_50_ms_for_10_s"] =
      runPage(*controller, server.url("/flood").toString(), done);
  report["cloud_streams_four_events_of_90000_keys"] = runCloudStream();
  std::cout << report.dump(2) << std::endl;

  test::runTask(controller->dispose());
  plugin.reset();
  return 0;
}
