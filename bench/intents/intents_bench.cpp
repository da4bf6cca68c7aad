// Runs every local classifier of the user's text (omnibox intent, direct command, task control, agent
// routing, question scope, schedule request and restock offer) over 200 phrases in English, Hinglish and
// Hindi, as the omnibox and the assistant do for each text. Goal: each text under 0.3 ms after the patterns
// are compiled on first use.

#include "bench_goal.h"
#include "varnel/agent/agent_command_router.h"
#include "varnel/agent/ai_question_scope.h"
#include "varnel/agent/restock_reminder_request.h"
#include "varnel/agent/schedule_task_intent.h"
#include "varnel_core/command_intent.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using varnel::agent::AgentCommandRouter;

// Plain UTF-8 bytes, decoded in phrases(). The 50 entries mix requests, questions, a bare address
// and negated wording such as "don't remind me", so that matching and non-matching texts are both
// timed. phrases() turns each entry into four texts, so adding or removing one changes the total
// of 200 that the benchmark's name states.
const char* const kBase[] = {
    "save this page as pdf",
    "pdf save kro",
    "यह पेज पीडीएफ में सेव करो",
    "take a screenshot",
    "screenshot le lo",
    "स्क्रीनशॉट लो",
    "download https://files.example/report.pdf",
    "gaana roko",
    "गाना चलाओ",
    "awaaz band karo",
    "scroll down 300",
    "scroll to the bottom of this page",
    "go back",
    "volume 50%",
    "seek to 90",
    "read this page aloud",
    "stop reading",
    "translate this page to Hindi",
    "organize my tabs by domain",
    "close duplicate tabs",
    "search my history for kettles",
    "show my downloads",
    "check my watches",
    "read my cart",
    "pause the task",
    "task roko",
    "pichhla task continue karo",
    "stop the task now",
    "notify me when the price drops below ₹49,999.50",
    "don't remind me about this price",
    "jab stock aaye tab batana",
    "जब कीमत कम हो तब बताना",
    "research laptop deals tomorrow at 9 pm",
    "compare phones in 2 hours",
    "research prices in 2 hours and again in 3 hours",
    "what is a laptop",
    "best laptop under 50000",
    "compare these two tabs",
    "summarize this page",
    "iska saaransh do",
    "इस पेज में क्या है",
    "latest news about the election",
    "explain quantum dots",
    "Research quantum dots",
    "agent book a table for two",
    "example.com",
    "what is example.com",
    "debug why the build fails",
    "open workspace",
    "run workflow \"Morning news\"",
};

// Four variants per base phrase: as written, in capitals, with a trailing "!" and with a leading
// "please ", so 50 × 4 = 200 texts. Devanagari has no letter case, so for a phrase wholly in that
// script the first two variants are equal.
QStringList phrases() {
  QStringList all;
  for (const char* base : kBase) {
    const QString text = QString::fromUtf8(base);
    all << text << text.toUpper() << text + QStringLiteral("!") << QStringLiteral("please ") + text;
  }
  return all;
}

// One call is one sample: the seven results are worked out in a row for the same text, with a
// fixed page title and address where the router takes them. DoNotOptimize keeps the compiler from
// dropping calls whose results nobody reads.
void classifyAll(const QString& text) {
  benchmark::DoNotOptimize(varnel::CommandIntent::classify(text));
  benchmark::DoNotOptimize(AgentCommandRouter::recognize(text, QStringLiteral("Kettle"),
                                                         QStringLiteral("https://shop.example.in/kettle")));
  benchmark::DoNotOptimize(AgentCommandRouter::taskControl(text));
  benchmark::DoNotOptimize(AgentCommandRouter::shouldRouteToAgent(text));
  benchmark::DoNotOptimize(varnel::agent::classifyAiQuestion(text, true));
  benchmark::DoNotOptimize(varnel::agent::ScheduleTaskIntent::requested(text));
  benchmark::DoNotOptimize(varnel::agent::RestockReminderRequest::shouldOffer(text));
}

void BM_ClassifyTwoHundredPhrases(benchmark::State& state) {
  const QStringList all = phrases();
  for (const QString& text : all) classifyAll(text);  // first use compiles the patterns
  // One list of times per phrase, at the same index as in the phrase list, so that a slow text is
  // not averaged away among the quick ones.
  std::vector<std::vector<double>> samples(static_cast<std::size_t>(all.size()));
  for (auto _ : state) {
    for (qsizetype i = 0; i < all.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      classifyAll(all[i]);
      // The clock is read before the sample is stored, so growth of the vector stays out of the
      // text's own time.
      const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
      samples[static_cast<std::size_t>(i)].push_back(took.count());
    }
  }
  // Each text's median time, so that one preempted run does not stand for the text.
  double slowest = 0;
  for (std::vector<double>& times : samples) {
    // Puts only the middle element in its sorted place, which is cheaper than a full sort. With an
    // even count this is the upper middle: of 4 times, index 2, the third smallest. It needs at
    // least one sample per text, which one pass of the timed loop gives.
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    slowest = std::max(slowest, times[times.size() / 2]);
  }
  state.counters["phrases"] = static_cast<double>(all.size());
  // The goal is held against the slowest text's median, not the mean of all, so one slow phrase is
  // enough to miss it.
  bench::reportGoal(state, "slowestTextMs", slowest, {0.3});
}
BENCHMARK(BM_ClassifyTwoHundredPhrases)->Unit(benchmark::kMillisecond);

}  // namespace
