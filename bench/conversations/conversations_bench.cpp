// Times one save of the assistant conversations as the app makes it after a change settles: 20 tabs'
// conversations of 40 turns of 2,000 characters each, filtered against the open tabs, turned into
// JSON and written through the file preference store in a temporary folder, until the file is on disk.
// Goal: under 50 ms.

#include "bench_goal.h"
#include "foundation/preferences/file_preference_store.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/app/tab_ai_store.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"

#include <QCoroCore>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using varnel::AiTurn;
using varnel::TabAiState;
using varnel::app::TabAiSessions;

// Together 20 x 40 x 2,000 = 1,600,000 characters of turns for each save.
constexpr int kConversations = 20;
constexpr int kTurns = 40;
constexpr int kTurnLength = 2000;

QCoro::Task<foundation::PreferenceStore*> fixedStore(foundation::PreferenceStore* store) { co_return store; }

// The order of the members matters: `store` holds a raw pointer to `prefs` in its lambda, and
// `prefs` keeps its file in `dir`. Members are destroyed in reverse, so the folder goes last.
struct Setup {
  QTemporaryDir dir;
  std::unique_ptr<foundation::FilePreferenceStore> prefs;
  std::shared_ptr<varnel::storage::LocalStore> store;
  std::shared_ptr<varnel::browser::TabManager> tabs;
  std::shared_ptr<varnel::app::PrivacySettingsNotifier> privacy;
  std::shared_ptr<varnel::app::TabAiStore> conversations;
  TabAiSessions sessions;

  Setup() {
    prefs =
        std::make_unique<foundation::FilePreferenceStore>(dir.filePath(QStringLiteral("preferences.json")));
    store = std::make_shared<varnel::storage::LocalStore>([p = prefs.get()] { return fixedStore(p); });
    tabs = std::make_shared<varnel::browser::TabManager>(store);
    privacy = std::make_shared<varnel::app::PrivacySettingsNotifier>(store);
    // Both loads finish before the first tab is created, so reading the still empty folder cannot
    // overlap with the filling below.
    QCoro::waitFor(privacy->ready());
    QCoro::waitFor(tabs->restoreSession());
    conversations = std::make_shared<varnel::app::TabAiStore>(store, privacy, tabs);
    for (int c = 0; c < kConversations; ++c) {
      // The sessions are keyed by the ids of tabs that are really open. Conversations are filtered
      // against the open tabs, so made-up ids would leave the save little to write.
      const QString id = QCoro::waitFor(tabs->createTab({}));
      TabAiState state;
      for (int t = 0; t < kTurns; ++t) {
        const QString role = t % 2 == 0 ? AiTurn::kUser : AiTurn::kAssistant;
        // The letter follows the turn and starts again after 26: turn 0 is all `a`, turn 25 all
        // `z`, turn 26 all `a` again.
        state.turns.append(AiTurn{role, QString(kTurnLength, QChar(u'a' + (t % 26))), {}, std::nullopt});
      }
      state.pageUrl = QStringLiteral("https://example.org/page/%1").arg(c);
      state.pageTitle = QStringLiteral("Page %1").arg(c);
      sessions.insert(id, state);
    }
  }
};

void BM_SaveTwentyConversations(benchmark::State& state) {
  Setup setup;
  double worstMs = 0;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    // `storable` runs as an argument inside the timed step, so preparing the sessions counts along
    // with the save.
    QCoro::waitFor(varnel::app::TabAiStore::save(setup.conversations,
                                                 varnel::app::TabAiNotifier::storable(setup.sessions)));
    worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
  }
  bench::reportGoal(state, "worst_ms", worstMs, {50});
  // A check on the figure above: a file far smaller than the 1,600,000 characters of turns would
  // mean that the time covers only part of the work.
  state.counters["fileBytes"] = static_cast<double>(QFileInfo(setup.prefs->path()).size());
}
BENCHMARK(BM_SaveTwentyConversations)->Unit(benchmark::kMillisecond);

}  // namespace
