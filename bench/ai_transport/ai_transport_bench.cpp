// What every AI transfer costs before it leaves: the redactor over a page's worth of text (120,000
// characters, its default limit) and the data guard over a request sharing 100 tabs, both far below one
// frame (16 ms); and how fast the chat streams' event decoder reads (well above 50 MB/s).

#include "bench_goal.h"
#include "varnel/security/ai_data_guard.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/services/sse_decoder.h"

#include <QCoroCore>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using foundation::Json;
using varnel::security::AiDataGuard;
using varnel::security::AiTransferKind;
using varnel::security::PrivacyRedactor;

// Text as pages have it: prose with links, a few numbers, now and then something that looks like a secret.
QString pageText(qsizetype length, int seed) {
  static const QStringList pieces{
      QStringLiteral("The quick brown fox jumps over the lazy dog while the committee reviews the report. "),
      QStringLiteral("Read more at https://news.example.com/story/2024/05/01?utm_source=feed&id=42 today. "),
      QStringLiteral("Order 1234-5678 shipped on 12 May; call 0800 123 4567 for help. "),
      QStringLiteral("Prices start at $19.99 (was $24.99) for members of the club. "),
      QStringLiteral("Sign in with your password: example to continue reading the article. "),
      QStringLiteral("Contact support@example.com or visit https://help.example.org/faq#billing. "),
  };
  QString text;
  text.reserve(length + 200);
  for (int i = seed; text.size() < length; ++i) {
    text += pieces[i % pieces.size()];
  }
  text.truncate(length);
  return text;
}

void redactPage(benchmark::State& state) {
  const QString text = pageText(PrivacyRedactor::kDefaultLimit, 0);
  bench::runAgainstGoal(state, {16}, [&] { benchmark::DoNotOptimize(PrivacyRedactor::text(text)); });
}
BENCHMARK(redactPage)->Unit(benchmark::kMillisecond);

void guardHundredTabs(benchmark::State& state) {
  varnel::PrivacySettings settings;
  settings.aiConsentVersion = 1;
  settings.sharePageContext = true;
  settings.shareBrowsingContext = true;
  const AiDataGuard guard([settings]() -> QCoro::Task<varnel::PrivacySettings> { co_return settings; });
  Json tabs = Json::array();
  for (int i = 0; i < 100; ++i) {
    tabs.push_back({{"tabId", QStringLiteral("tab-%1").arg(i).toStdString()},
                    {"title", QStringLiteral("Article %1").arg(i).toStdString()},
                    {"url", QStringLiteral("https://site%1.example/page?id=%1&token=x").arg(i).toStdString()},
                    {"pageContent", pageText(1200, i).toStdString()}});
  }
  const Json context{{"multi_tabs", tabs}, {"pageContent", pageText(4000, 7).toStdString()}};
  bench::runAgainstGoal(state, {16}, [&] {
    benchmark::DoNotOptimize(
        QCoro::waitFor(guard.prepare(context, AiTransferKind::agent, QStringLiteral("Compare these tabs"))));
  });
}
BENCHMARK(guardHundredTabs)->Unit(benchmark::kMillisecond);

void decodeEvents(benchmark::State& state) {
  // A chat answer as the cloud streams it: one small token event after another, read in 16 KiB pieces.
  QByteArray body;
  for (int i = 0; body.size() < 8 * 1024 * 1024; ++i) {
    body += "event: token\ndata: {\"content\":\"word " + QByteArray::number(i) + " of the answer\"}\n\n";
  }
  constexpr qsizetype kPiece = 16 * 1024;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    varnel::services::SseDecoder decoder;
    qsizetype events = 0;
    for (qsizetype at = 0; at < body.size(); at += kPiece) {
      events += decoder.feed(QByteArrayView(body).sliced(at, qMin(kPiece, body.size() - at))).size();
    }
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  bench::reportGoal(
      state, "MB_per_s",
      static_cast<double>(state.iterations()) * static_cast<double>(body.size()) / 1e6 / took.count(),
      {50, "MB/s", true});
}
BENCHMARK(decodeEvents)->Unit(benchmark::kMillisecond);

}  // namespace
