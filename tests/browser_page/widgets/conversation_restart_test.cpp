#include "event_wait.h"
#include "fake_webview_hosts.h"
#include "held_store.h"
#include "run_task.h"
#include "temp_dir.h"

#include "foundation/async/timer_source.h"
#include "foundation/preferences/file_preference_store.h"
#include "varnel/app/app_lifecycle.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"
#include "varnel_core/history_entry.h"

#include <QCoroTask>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using test::FakeWebviewHosts;
using varnel::AiPhase;
using varnel::app::TabAiNotifier;
using varnel::browser::TabManager;

// The assistant conversations across restarts of the browser page, stored in a real preference file.
class ConversationRestartTest : public test::TempDirTest {
 protected:
  // One run of the program: the preference file is loaded at its start and written out at its end.
  struct Run {
    Run(const QString& file, engine::ViewRegistry& views)
        : prefs(std::make_unique<foundation::FilePreferenceStore>(file)),
          held(prefs.get()),
          store(std::make_shared<varnel::storage::LocalStore>(held.source())),
          tabs(std::make_shared<TabManager>(store)),
          hosts(views),
          frame(hosts.appMessenger()) {
      container.overrideWith(varnel::app::localStoreProvider, [this](foundation::Ref&) { return store; });
      container.overrideWith(varnel::browser::tabManagerProvider, [this](foundation::Ref&) { return tabs; });
      container.overrideWith(varnel::app::preferenceSourceProvider,
                             [this](foundation::Ref&) { return held.source(); });
      varnel::browser::BrowserPageEnvironment env;
      env.messenger = hosts.appMessenger();
      env.views = &views;
      env.frame = &frame;
      page = std::make_unique<varnel::browser::VarnelBrowser>(container, env, std::nullopt);
      page->resize(1000, 700);
      page->show();
      EXPECT_TRUE(QTest::qWaitFor([this] { return !hosts.readiness.empty() && hosts.readiness.back(); },
                                  test::kEventWaitMs));
      ai = container.read(varnel::app::tabAiProvider);
    }

    // The program ends without another turn of the event loop: the page goes, then the app's holders,
    // and last the preference store, which writes what it holds.
    ~Run() {
      ai.reset();
      page.reset();
      container.dispose();
      prefs.reset();
    }

    QString activeTab() const { return tabs->state().activeTab()->tabId; }
    // Asks and answers one question in the tab.
    void exchange(const QString& tab, const QString& question, const QString& answer) {
      const int id = ai->beginRequest(tab, question);
      ai->appendAnswer(tab, answer, id);
      ai->finish(tab, {.requestId = id});
    }
    varnel::storage::AiSessionMap stored() { return test::runTask(store->loadAiSessions()); }
    // Whether the stored conversations come to satisfy `holds`: a save runs through the preference
    // store's writes, which finish on their own turns of the event loop.
    bool storedSoon(const std::function<bool(const varnel::storage::AiSessionMap&)>& holds) {
      return test::runEventsUntil([&] { return holds(stored()); },
                                  std::chrono::milliseconds(test::kEventWaitMs));
    }
    // The last turn of the tab's stored conversation, or nothing.
    QString storedLastTurn(const QString& tab) {
      const QList<varnel::AiTurn> turns = varnel::TabAiState::fromMap(stored().value(tab)).turns;
      return turns.isEmpty() ? QString() : turns.last().content;
    }

    std::unique_ptr<foundation::FilePreferenceStore> prefs;
    test::HeldStore held;
    std::shared_ptr<varnel::storage::LocalStore> store;
    std::shared_ptr<TabManager> tabs;
    FakeWebviewHosts hosts;
    varnel::app::WindowFrameController frame;
    foundation::ProviderContainer container;
    std::unique_ptr<varnel::browser::VarnelBrowser> page;
    std::shared_ptr<TabAiNotifier> ai;
  };

  std::unique_ptr<Run> start(const QString& file = QStringLiteral("preferences.json")) {
    return std::make_unique<Run>(path(file), views_);
  }

  void letTheSaveRun(std::chrono::milliseconds delay = TabAiNotifier::kSaveDelay) {
    timers_.advance(delay);
    FakeWebviewHosts::settle();
  }

  foundation::async::FakeTimerSource timers_;
  foundation::async::TimerSourceOverride timersOverride_{timers_};
  engine::ViewRegistry views_;
};

TEST_F(ConversationRestartTest, AConversationComesBackAfterARestartAndAClosedTabsIsGoneAfterTheNextSave) {
  QString kept;
  {
    auto run = start();
    kept = run->activeTab();
    const QString closing = test::runTask(run->tabs->createTab({}));
    run->exchange(kept, QStringLiteral("What is a kettle?"), QStringLiteral("A pot for boiling water."));
    run->exchange(closing, QStringLiteral("And a teapot?"), QStringLiteral("A pot for tea."));
    letTheSaveRun();
    EXPECT_TRUE(run->storedSoon([&](const varnel::storage::AiSessionMap& both) {
      return both.contains(kept) && both.contains(closing);
    }));

    test::runTask(run->tabs->closeTab(closing));
    FakeWebviewHosts::settle();
    EXPECT_FALSE(run->ai->state().contains(closing));
    letTheSaveRun();
    EXPECT_TRUE(run->storedSoon(
        [&](const varnel::storage::AiSessionMap& left) { return left.keys() == QStringList({kept}); }));
  }
  auto run = start();
  ASSERT_EQ(run->activeTab(), kept);
  const varnel::TabAiState back = run->ai->stateFor(kept);
  ASSERT_EQ(back.turns.size(), 2);
  EXPECT_EQ(back.turns[1].content, QStringLiteral("A pot for boiling water."));
  EXPECT_EQ(back.phase, AiPhase::idle);
  EXPECT_EQ(run->ai->state().size(), 1);
}

// The answer that is still streaming is not saved before the quit (the delayed save never comes due), so
// only the save on quit can keep it; a visit whose write still waits for the preference store must not hold
// that save up.
TEST_F(ConversationRestartTest, QuittingWhileAnAnswerStreamsKeepsEveryTurnAndThePartialAnswerMarked) {
  for (const bool visitWaits : {false, true}) {
    SCOPED_TRACE(visitWaits ? "a visit's write waits" : "nothing else writes");
    const QString file = QStringLiteral("preferences-%1.json").arg(visitWaits);
    QString tab;
    // A write that never finishes: the program ends before the store answers it.
    std::optional<QCoro::Task<void>> visit;
    {
      auto run = start(file);
      tab = run->activeTab();
      for (int turn = 1; turn <= 10; ++turn) {
        run->exchange(tab, QStringLiteral("q%1").arg(turn), QStringLiteral("a%1").arg(turn));
      }
      const int streaming = run->ai->beginRequest(tab, QStringLiteral("q11"));
      run->ai->setPhase(tab, AiPhase::answering, streaming);
      run->ai->appendAnswer(tab, QStringLiteral("half of a11"), streaming);
      ASSERT_FALSE(run->storedLastTurn(tab).startsWith(QStringLiteral("half of a11")));
      if (visitWaits) {
        run->held.holdNext();
        varnel::HistoryEntry entry;
        entry.id = QStringLiteral("v1");
        entry.url = QStringLiteral("https://a.example/");
        entry.title = QStringLiteral("A");
        visit.emplace(run->store->addHistory(entry));
        ASSERT_TRUE(run->held.isHolding());
      }
    }
    auto run = start(file);
    ASSERT_EQ(run->activeTab(), tab);
    const varnel::TabAiState back = run->ai->stateFor(tab);
    ASSERT_EQ(back.turns.size(), 22);
    EXPECT_EQ(back.turns.first().content, QStringLiteral("q1"));
    EXPECT_EQ(back.turns[19].content, QStringLiteral("a10"));
    EXPECT_EQ(back.turns[20].content, QStringLiteral("q11"));
    EXPECT_EQ(back.turns.last().content, "half of a11\n\n" + TabAiNotifier::kInterruptedNote);
    EXPECT_EQ(back.phase, AiPhase::idle);
  }
}

}  // namespace

namespace {

TEST_F(ConversationRestartTest, LeavingTheForegroundWritesTheConversationsAtOnce) {
  auto run = start();
  const QString tab = run->activeTab();
  run->exchange(tab, QStringLiteral("Q"), QStringLiteral("A"));
  EXPECT_NE(run->storedLastTurn(tab), QStringLiteral("A"));
  run->container.read(varnel::app::appLifecycleProvider)->report(varnel::app::AppLifecycleState::hidden);
  EXPECT_TRUE(run->storedSoon([&](const varnel::storage::AiSessionMap& stored) {
    const QList<varnel::AiTurn> turns = varnel::TabAiState::fromMap(stored.value(tab)).turns;
    return !turns.isEmpty() && turns.last().content == QStringLiteral("A");
  }));
}

}  // namespace
