// The assistant panel while an answer streams: one streamed piece of a 24,000-character Markdown answer
// after 40 earlier turns should take well under a frame (8 ms median, never over 16 ms) from the
// conversation store's change to the painted panel, and so should one of an answer that is a single
// paragraph of 40,000 characters with bold text, links and code all through it; opening the panel on
// that conversation under 150 ms.

#include "bench_goal.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/assistant/ai_message_reader.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
#include "varnel/storage/local_store.h"

#include <QCoreApplication>
#include <QCoroCore>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using varnel::browser::AIPanelV2;

// A long answer with the usual Markdown: headings, lists, links, a table and code.
QString longAnswer() {
  QString text;
  int section = 0;
  while (text.size() < 24000) {
    ++section;
    text += QStringLiteral(
                "### Section %1\n\nThis part explains **point %1** with a [source](https://example%1.org/a) "
                "and more words to read through in a normal paragraph of an answer.\n\n"
                "- first item of %1\n- second item with `code`\n- third item\n\n")
                .arg(section);
    if (section % 6 == 0)
      text +=
          QStringLiteral("| Model | Price | Stock |\n|---|---|---|\n| A | 10 | yes |\n| B | 12 | no |\n\n");
  }
  return text.left(24000);
}

struct Panel {
  foundation::MemoryPreferenceStore prefs;
  std::shared_ptr<varnel::storage::LocalStore> store;
  foundation::ProviderContainer container;
  std::shared_ptr<varnel::app::TabAiNotifier> ai;
  varnel::browser::AiMessageReader reader;
  QString tabId;

  Panel() {
    store = std::make_shared<varnel::storage::LocalStore>(
        [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs; });
    container.overrideWith(varnel::app::localStoreProvider, [this](foundation::Ref&) { return store; });
    container.overrideWith(varnel::app::secureStorageProvider,
                           [](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
                             return std::make_shared<foundation::MemorySecureStorage>();
                           });
    const auto tabs = container.read(varnel::browser::tabManagerProvider);
    tabId = QCoro::waitFor(tabs->createTab({.url = QStringLiteral("https://example.com/")}));
    ai = container.read(varnel::app::tabAiProvider);
    for (int i = 0; i < 20; ++i) {
      const int id = ai->beginRequest(tabId, QStringLiteral("Question %1 about the page?").arg(i));
      ai->appendAnswer(tabId, longAnswer().left(1500), id);
      ai->finish(tabId, {.requestId = id});
    }
  }

  std::unique_ptr<AIPanelV2> open() {
    varnel::browser::AssistantPanelCallbacks callbacks;
    callbacks.readMessages = [this] { return reader.read(tabId, ai->stateFor(tabId)); };
    varnel::browser::AssistantPanelInputs inputs;
    inputs.conversationTabId = tabId;
    auto panel = std::make_unique<AIPanelV2>(container, callbacks, inputs);
    panel->resize(420, 860);
    panel->show();
    panel->refreshNow();
    panel->repaint();
    return panel;
  }
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Streams `answer` into a new request 400 characters at a time, each step timed until the panel is painted.
void streamInSteps(benchmark::State& state, const QString& answer) {
  Panel fixture;
  auto panel = fixture.open();
  std::vector<double> steps;
  for (auto _ : state) {
    state.PauseTiming();
    const int id = fixture.ai->beginRequest(fixture.tabId, QStringLiteral("Tell me everything"));
    panel->refreshNow();
    QCoreApplication::processEvents();
    state.ResumeTiming();
    for (qsizetype length = 400; length <= answer.size(); length += 400) {
      QElapsedTimer step;
      step.start();
      fixture.ai->appendAnswer(fixture.tabId, answer.left(length), id);
      panel->refreshNow();
      // What the refresh queued runs as in a frame: the jump to the end, the list's new layout, then the
      // painting of what changed.
      QCoreApplication::processEvents();
      steps.push_back(step.nsecsElapsed() / 1e6);
    }
    state.PauseTiming();
    fixture.ai->finish(fixture.tabId, {.requestId = id});
    fixture.ai->clearTab(fixture.tabId);
    for (int i = 0; i < 20; ++i) {
      const int earlier = fixture.ai->beginRequest(fixture.tabId, QStringLiteral("Question %1?").arg(i));
      fixture.ai->appendAnswer(fixture.tabId, longAnswer().left(1500), earlier);
      fixture.ai->finish(fixture.tabId, {.requestId = earlier});
    }
    panel->refreshNow();
    state.ResumeTiming();
  }
  bench::reportGoals(state,
                     {{"median_ms", median(steps), {8}},
                      {"worst_ms", steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end()), {16}}});
  state.counters["pieces"] = static_cast<double>(steps.size());
}

void BM_StreamedPieceAfterFortyTurns(benchmark::State& state) { streamInSteps(state, longAnswer()); }
BENCHMARK(BM_StreamedPieceAfterFortyTurns)->Unit(benchmark::kMillisecond)->Iterations(3);

// One paragraph that runs on: it is laid out in parts only where a cut changes nothing, which must still
// keep each streamed piece small.
void BM_StreamedPieceOfALongParagraph(benchmark::State& state) {
  QString paragraph;
  for (int sentence = 1; paragraph.size() < 40000; ++sentence) {
    paragraph += QStringLiteral(
                     "Step %1 is **to water the seedlings early in the morning** and to read [the guide to "
                     "watering](https://example.com/watering/%1) before you use `drip irrigation --slow` on "
                     "them, then 1. check the soil - feel it # note it > move on. ")
                     .arg(sentence);
  }
  streamInSteps(state, paragraph.left(40000));
}
BENCHMARK(BM_StreamedPieceOfALongParagraph)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenOnFortyTurns(benchmark::State& state) {
  Panel fixture;
  double worstMs = 0;
  for (auto _ : state) {
    QElapsedTimer step;
    step.start();
    auto panel = fixture.open();
    worstMs = std::max(worstMs, step.nsecsElapsed() / 1e6);
    state.PauseTiming();
    panel.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  bench::reportGoal(state, "worst_ms", worstMs, {150});
}
BENCHMARK(BM_OpenOnFortyTurns)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
