// What a question costs before it leaves and while its answer streams in: from asking until the chat
// request reaches a fake Olvek cloud on this machine, with the page and 8 selected tabs read and
// redacted (goal: under 600 ms), and one streamed piece written into a conversation that already
// holds 20,000 characters of answer (goal: under 5 ms). Neither is the user's whole path: the page
// reads are answered from a table here, without web views, and the streamed piece is timed in the
// conversation holder only, without the answer view that draws it. Each row's label says so.

#include "bench_goal.h"
#include "fake_olvek_cloud.h"
#include "foundation/async/timer_source.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "held_store.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/assistant/page_assistant.h"
#include "varnel/security/ai_data_guard.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel/storage/local_store.h"

#include <QCoreApplication>
#include <QCoroCore>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using varnel::BrowserTab;
using varnel::browser::TabManagerState;

// The seed is the number of the first paragraph, so tabs with different seeds get different text.
// The last paragraph is cut wherever 12,000 characters end.
QString pageText(int seed) {
  QString text;
  for (int i = seed; text.size() < 12000; ++i) {
    text += QStringLiteral("Paragraph %1 of the article with a link https://site.example/a?id=%1 and prose. ")
                .arg(i);
  }
  return text.left(12000);
}

// Stands in for the browser window that the assistant talks to. It grants each consent at once,
// reports that neither the form handler nor the agent took the message, and ignores notices, so no
// dialog or window adds to the measured time. The benchmark fills the two public fields directly.
class BenchScreen : public varnel::browser::AssistantScreen {
 public:
  bool mounted() const override { return true; }
  TabManagerState tabs() const override { return tabs_; }
  void showNotice(const QString&) override {}
  void openAi() override {}
  QCoro::Task<bool> ensureAiConsent(varnel::security::AiTransferKind) override { co_return true; }
  QCoro::Task<std::optional<bool>> confirmPrivateAi() override { co_return true; }
  // The script itself is ignored and the answer depends on the tab id alone. A tab that is not in
  // the table yields an empty string, not an empty optional.
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString) override {
    co_return texts_.value(tabId);
  }
  QCoro::Task<bool> handleLocalFormRequest(QString, varnel::BrowserTab) override { co_return false; }
  bool handleAgentUserReply(const QString&) override { return false; }
  void startBrowserAgent(const QString&, const QString&) override {}
  void assistantRequestStarted(const QString&) override {}
  bool agentResearchOnly() const override { return false; }

  TabManagerState tabs_;
  QHash<QString, QString> texts_;
};

void askUntilTheRequestLeaves(benchmark::State& state) {
  test::FakeOlvekCloud cloud;
  varnel::services::OlvekCloudOriginOverride origin(cloud.origin());
  foundation::MemoryPreferenceStore prefs;
  test::HeldStore held(&prefs);
  varnel::PrivacySettings settings;
  settings.aiConsentVersion = 1;
  settings.sharePageContext = true;
  settings.shareBrowsingContext = true;
  // The guard reads its settings from this store, while the assistant gets the same values through
  // a lambda further down. Both have to agree, so a change to the settings belongs above this
  // line.
  QCoro::waitFor(prefs.setString(QString::fromLatin1(varnel::storage::LocalStore::kPrivacySettingsKey),
                                 foundation::dumpJson(settings.toMap())));
  const auto guests = std::make_shared<varnel::services::GuestManager>(varnel::services::GuestManagerOptions{
      held.source(), std::make_shared<foundation::MemorySecureStorage>(), {}, {}});
  // A signed-in user: a guest may send five questions only.
  const auto [access, refresh] = cloud.issueSession();
  QCoro::waitFor(guests->onLoginSuccess(access, std::nullopt, refresh));
  const varnel::security::AiDataGuard guard(varnel::security::AiDataGuard::storedSettings(held.source()));

  BenchScreen screen;
  // Nine tabs are made and all are selected: t0, which becomes the active page, and the eight
  // others.
  for (int i = 0; i < 9; ++i) {
    BrowserTab tab;
    tab.tabId = QStringLiteral("t%1").arg(i);
    tab.url = QStringLiteral("https://site%1.example/article").arg(i);
    tab.title = QStringLiteral("Article %1").arg(i);
    screen.tabs_.tabs.append(tab);
    screen.tabs_.contextSelectedTabIds.append(tab.tabId);
    // The text is kept as an encoded JSON string because evaluateJsOnTab hands the table's value
    // back unchanged as the script's result.
    screen.texts_[tab.tabId] = foundation::dumpJson(foundation::jsonString(pageText(i)));
  }
  screen.tabs_.activeTabId = QStringLiteral("t0");
  // Declared before the conversations that use it, so it is destroyed after them.
  foundation::async::FakeTimerSource timers;
  const auto conversations = std::make_shared<varnel::app::TabAiNotifier>(
      [](varnel::app::TabAiSessions) -> QCoro::Task<void> { co_return; }, timers);
  conversations->restore({});
  // The dependencies are matched by position, so their order here must follow the order of the
  // fields. Every client the factory makes shares the one signed-in session and a copy of the same
  // guard.
  varnel::browser::PageAssistant assistant(
      screen,
      {conversations,
       [settings] { return settings; },
       [guests, guard] { return std::make_shared<varnel::services::OlvekCloudClient>(guests, guard); },
       {},
       [] { return QString(); },
       [](QString, QString, QString, bool, std::optional<bool>) -> QCoro::Task<void> { co_return; },
       {}});
  varnel::browser::AskOptions answerOnly;
  answerOnly.allowActions = false;

  double worstMs = 0;
  for (auto _ : state) {
    // The cloud keeps the requests of earlier iterations, so the wait below compares against the
    // count at the start: with two already recorded, it ends once the number is no longer two.
    const qsizetype before = cloud.requestsTo(test::FakeOlvekCloud::kChatPath).size();
    QElapsedTimer clock;
    clock.start();
    // The task is kept in a variable because the answer is still outstanding when the clock is
    // read; it is awaited at the end of the iteration.
    auto asking = assistant.askAi(QStringLiteral("Compare the selected articles"), answerOnly);
    // The network traffic needs the Qt event loop, so the wait has to process events instead of
    // blocking. The 1 ms limit makes it look at the count again often.
    while (cloud.requestsTo(test::FakeOlvekCloud::kChatPath).size() == before) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // The time is taken as soon as the request is seen and is given in seconds, as the benchmark
    // library expects, while the worst case is kept in milliseconds.
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    worstMs = std::max(worstMs, clock.nsecsElapsed() / 1e6);
    // Letting the question finish here keeps its remaining work out of the next iteration's time.
    // It runs after the clock was read, so it does not count in this one either.
    QCoro::waitFor(std::move(asking));
  }
  // The goal is held against the slowest of the 20 questions, so a single slow one can miss it
  // even when the average is low.
  bench::reportGoal(state, "worst_ms", worstMs, {600},
                    "asking until the request leaves, with page reads answered from a table (no web views)");
}
// Manual time makes the report use the value set in each iteration; otherwise the wait for the
// rest of the answer would be counted too.
BENCHMARK(askUntilTheRequestLeaves)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void streamedPieceIntoALongAnswer(benchmark::State& state) {
  foundation::async::FakeTimerSource timers;
  varnel::app::TabAiNotifier conversations([](varnel::app::TabAiSessions) -> QCoro::Task<void> { co_return; },
                                           timers);
  conversations.restore({});
  const QString tab = QStringLiteral("t0");
  const int request = conversations.beginRequest(tab, QStringLiteral("Explain the page"));
  QString answer(20000, QLatin1Char('a'));
  // This first write, outside the timed loop, puts the 20,000 characters in place.
  conversations.appendAnswer(tab, answer, request);
  double worstMs = 0;
  for (auto _ : state) {
    // The holder is given the whole answer so far, not only the new piece: 20,006 characters in
    // each iteration.
    answer += QStringLiteral(" piece");
    QElapsedTimer step;
    step.start();
    conversations.appendAnswer(tab, answer, request);
    worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
    state.PauseTiming();
    // Cutting back to 20,000 characters keeps the iterations alike. Without it the answer would
    // grow by 6 characters each time, and the result would depend on how many iterations the
    // library chose. The pause keeps the cut out of the reported time.
    answer.truncate(20000);
    state.ResumeTiming();
  }
  bench::reportGoal(state, "worst_ms", worstMs, {5},
                    "the conversation holder's appendAnswer only (no answer view drawing the piece)");
}
BENCHMARK(streamedPieceIntoALongAnswer)->Unit(benchmark::kMicrosecond);

}  // namespace

// The benchmarks process Qt events and use the network, which needs an application object first,
// so main is written out here instead of using the library's macro.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
