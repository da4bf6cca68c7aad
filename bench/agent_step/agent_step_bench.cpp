// Prints one JSON object: for a readPage step of the agent in the real browser page, the time from the
// end of the planner's reply to the action starting, and from the task's start to the action's end (the
// page wait with its settle time, the observation, the planner's round trip and the action itself), with
// that whole step's phases apart. The planner is a loopback route that answers at once.

#include "bench_goal.h"
#include "fake_olvek_cloud.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "live_browser_page.h"
#include "plugins/webview/composition/window_composition.h"
#include "run_task.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

namespace {

constexpr int kRuns = 15;

const QByteArray kPage = R"(<html><head><title>Opening hours</title></head><body>
<h1>Opening hours</h1><p>The museum opens at nine.</p><p><a href="/more">More</a></p></body></html>)";

QByteArray plannerReply(const char* json) {
  return test::sseEvent(foundation::dumpJsonUtf8(foundation::Json{{"content", json}}), "token") +
         test::sseEvent("[DONE]");
}

nlohmann::ordered_json summary(std::vector<double> values, std::optional<double> goal = std::nullopt) {
  std::sort(values.begin(), values.end());
  nlohmann::ordered_json out = {{"runs", values.size()},
                                {"median", values[values.size() / 2]},
                                {"p90", values[values.size() * 9 / 10]},
                                {"max", values.back()}};
  if (goal) out["goal"] = bench::goalNote(values[values.size() / 2], {*goal});
  return out;
}

QString loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

[[noreturn]] void fail(const char* what) {
  std::cerr << what << std::endl;
  std::exit(1);
}

// Runs the event loop as the browser does until `done` holds after a change of the agent, or fails.
// QTest::qWaitFor would not do: it sleeps 10 ms between rounds, and every hop of a step (the planner's
// socket, the page's script answers) would wait for the next round.
void runUntil(varnel::app::AgentNotifier& agent, const std::function<bool()>& done, const char* failure) {
  if (done()) return;
  QEventLoop loop;
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  const foundation::Subscription watch = agent.listen([&](const varnel::AgentState&) {
    if (done()) loop.quit();
  });
  loop.exec();
  if (!done()) fail(failure);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  plugins::webview::chooseWebComposition();
  QTemporaryDir home;

  test::FakeHttpServer pages;
  pages.route("GET", "/hours", test::FakeReply::text(kPage, 200, "text/html; charset=utf-8"));
  test::FakeOlvekCloud cloud;
  varnel::services::OlvekCloudOriginOverride origin{cloud.origin()};
  // The planner answers each task's first request with a read and its second with the answer, at once.
  QElapsedTimer clock;
  clock.start();
  std::optional<qint64> replyAt;
  int request = 0;
  cloud.server().route("POST", test::FakeOlvekCloud::kChatPath, [&](const test::FakeRequest&) {
    const bool first = request++ % 2 == 0;
    const QByteArray events =
        first
            ? plannerReply(R"({"action":"readPage","description":"Read the hours"})")
            : plannerReply(
                  R"({"action":"done","success":true,"summary":"It opens at nine.","evidence":"The page says nine."})");
    // The server writes the whole reply in the event it queues after this handler, which shares the
    // browser's thread: the reply ends when the event queued here just before it runs, not when the
    // handler returns (a planner in its own process would not wait for this thread to write).
    if (first) {
      QMetaObject::invokeMethod(
          &app, [&] { replyAt = clock.nsecsElapsed(); }, Qt::QueuedConnection);
    }
    return test::FakeReply::text(events, 200, "text/event-stream");
  });

  auto secure = std::make_shared<foundation::MemorySecureStorage>();
  test::LiveBrowserPage live(home.path(), pages.url(QStringLiteral("/feed")));
  varnel::browser::VarnelBrowser& page = live.open(
      pages.url(QStringLiteral("/hours")).toString(), {1280, 800},
      [&secure](foundation::ProviderContainer& container) {
        container.overrideWith(
            varnel::app::secureStorageProvider,
            [&secure](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> { return secure; });
      });
  if (!live.activeShows(QStringLiteral("Opening hours"))) fail("The fixture page did not load.");
  live.allowPageContext();
  const auto [access, refresh] = cloud.issueSession();
  test::runTask(
      live.container().read(varnel::services::guestManagerProvider)->onLoginSuccess(access, 3600, refresh));

  const auto agent = live.container().read(varnel::app::agentProvider);
  std::optional<qint64> actionStartAt;
  std::optional<qint64> actionEndAt;
  foundation::Subscription watch = agent->listen([&](const varnel::AgentState& state) {
    if (!state.currentTask || state.currentTask->actions.isEmpty()) return;
    const varnel::AgentActionStatus status = state.currentTask->actions.first().status;
    if (status == varnel::AgentActionStatus::running && !actionStartAt) actionStartAt = clock.nsecsElapsed();
    if (status == varnel::AgentActionStatus::completed && !actionEndAt) actionEndAt = clock.nsecsElapsed();
  });

  std::vector<double> replyToAction;
  std::vector<double> wholeStep;
  std::vector<double> untilReply;
  std::vector<double> action;
  for (int run = 0; run <= kRuns; ++run) {
    replyAt.reset();
    actionStartAt.reset();
    actionEndAt.reset();
    const qint64 startedAt = clock.nsecsElapsed();
    page.startAgentTask(QStringLiteral("When does the museum open?"), QString());
    runUntil(
        *agent, [&] { return actionEndAt.has_value(); }, "The read did not finish.");
    runUntil(
        *agent, [&] { return !agent->state().isRunning; }, "The task did not end.");
    if (!agent->state().completedSuccessfully || !replyAt || !actionStartAt) {
      std::cerr << agent->state().activityLog.join(QStringLiteral(" / ")).toStdString() << std::endl;
      fail("The task did not succeed.");
    }
    // The first run also starts the page's script world: left out of the figures.
    if (run == 0) continue;
    replyToAction.push_back(static_cast<double>(*actionStartAt - *replyAt) / 1e6);
    wholeStep.push_back(static_cast<double>(*actionEndAt - startedAt) / 1e6);
    untilReply.push_back(static_cast<double>(*replyAt - startedAt) / 1e6);
    action.push_back(static_cast<double>(*actionEndAt - *actionStartAt) / 1e6);
  }

  const nlohmann::ordered_json report = {
      {"reply_end_to_action_start_ms", summary(replyToAction, 50)},
      {"whole_step_with_settle_ms", summary(wholeStep, 1000)},
      {"phases_ms", {{"start_to_reply_end", summary(untilReply)}, {"action_start_to_end", summary(action)}}},
      {"load_average", loadAverage().toStdString()},
  };
  std::cout << report.dump(2) << std::endl;
  watch.cancel();
  live.close();
  return 0;
}
