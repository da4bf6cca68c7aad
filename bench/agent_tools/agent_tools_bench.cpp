// The agent's history search and the redaction of the pages its report tools read run on the UI thread
// between two frames: a search over a full history (500 entries) and the redaction of 8 page records of
// 12,000 characters must each stay well under 16 ms.

#include "bench_goal.h"
#include "foundation/json.h"
#include "foundation/time.h"
#include "varnel/browser/agent_tools/browser_history_search.h"
#include "varnel/browser/agent_tools/productivity_pages.h"
#include "varnel/security/privacy_redactor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using varnel::HistoryEntry;
using varnel::browser::BrowserHistorySearch;
using varnel::browser::ProductivityPages;

// A fixed present keeps the age of every history entry the same from run to run.
const foundation::Time kNow = foundation::Time::fromMillisecondsSinceEpoch(1'700'000'000'000, true);

// Entry i is i hours old, because 3,600,000,000 microseconds make one hour, so the newest entry
// comes first and the oldest is 499 hours back. Sites repeat every 40 entries and words every 6:
// entry 45 is on site5 with the word laptop.
QList<HistoryEntry> history() {
  const QStringList words{QStringLiteral("flight"), QStringLiteral("hotel"), QStringLiteral("recipe"),
                          QStringLiteral("laptop"), QStringLiteral("news"),  QStringLiteral("guide")};
  QList<HistoryEntry> entries;
  for (int i = 0; i < 500; ++i) {
    const QString word = words.at(i % words.size());
    // The three arguments fill the lowest-numbered markers, %1 to %3, so the %20 in the address
    // survives as an encoded space. A fourth argument would replace it.
    entries.append(
        {QString::number(i),
         QStringLiteral("https://www.site%1.example/%2/page%20%3?q=caf%C3%A9").arg(i % 40).arg(word).arg(i),
         QStringLiteral("The %1 page number %2 of a long title").arg(word).arg(i),
         kNow - std::chrono::microseconds(qint64(i) * 3'600'000'000)});
  }
  return entries;
}

void BM_HistorySearch(benchmark::State& state) {
  const QList<HistoryEntry> entries = history();
  // The entries are built before the timed part. None of the query's three words occurs in the
  // titles or addresses that history() makes.
  bench::runAgainstGoal(state, {16}, [&] {
    benchmark::DoNotOptimize(
        BrowserHistorySearch::search(entries, QStringLiteral("cheap travel booking"), 20, kNow));
  });
}
BENCHMARK(BM_HistorySearch)->Unit(benchmark::kMillisecond);

foundation::Json observation(int page) {
  QString text;
  // Whole sentences are added until the text reaches 12,000 characters, and the surplus is cut off
  // when the record is put together below. Each sentence carries an email address and a card
  // number for the redactor to deal with.
  while (text.size() < 12000) {
    text += QStringLiteral("Order %1 shipped to user%1@example.com, card 4111 1111 1111 1111, total $%1.99. ")
                .arg(page);
  }
  foundation::Json forms = foundation::Json::array();
  for (int i = 0; i < 20; ++i) {
    // Only the first form has a password field and only the second a payment field; the other 18
    // have neither.
    forms.push_back({{"actionUrl", "https://shop.example/checkout?session=abc&token=xyz"},
                     {"hasPasswordField", i == 0},
                     {"hasPaymentField", i == 1}});
  }
  foundation::Json scripts = foundation::Json::array();
  for (int i = 0; i < 50; ++i) scripts.push_back("https://cdn.example/script" + std::to_string(i) + ".js");
  return {{"url", "https://shop.example/order/" + std::to_string(page) + "?token=secret"},
          {"title", "Order " + std::to_string(page)},
          {"text", foundation::jsonString(text.left(12000))},
          {"textTruncated", true},
          {"metadata", {{"og:title", "Order"}, {"description", "Your order"}}},
          {"forms", forms},
          {"scriptUrls", scripts},
          {"shopping", {{"product", "Phone"}, {"ordinaryPrice", "$499"}}}};
}

void BM_RedactEightPages(benchmark::State& state) {
  QList<foundation::Json> observations;
  for (int page = 0; page < 8; ++page) observations.append(observation(page));
  // One timed run covers all eight records, 96,000 characters of page text in total, so the 16 ms
  // goal applies to the batch and not to a single page.
  bench::runAgainstGoal(state, {16}, [&] {
    for (const foundation::Json& one : observations) {
      benchmark::DoNotOptimize(ProductivityPages::pageOf(varnel::security::PrivacyRedactor::value(one)));
    }
  });
}
BENCHMARK(BM_RedactEightPages)->Unit(benchmark::kMillisecond);

}  // namespace

// This macro defines main, so it has to stand outside the anonymous namespace.
BENCHMARK_MAIN();
