// Times one safety record written to a log that is already full (500 records) through the file
// preference store, in a file that also holds 1 MB of other values. An agent action writes up to three
// records, so one has to stay under 15 ms. For comparison: a one-number write to the same file and to an
// empty file (what the file store and the disk's sync cost on their own), and the record through the
// in-memory store (what the audit log itself costs).

#include "bench_goal.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/preferences/file_preference_store.h"
#include "foundation/preferences/memory_preference_store.h"
#include "varnel/security/agent_audit_store.h"

#include <QCoroCore>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using varnel::security::AgentAuditStore;

void fillOtherValues(foundation::PreferenceStore& store) {
  const QString chunk(1000, QLatin1Char('v'));
  for (int i = 0; i < 1024; ++i) {
    QCoro::waitFor(store.setString(QStringLiteral("varnel_other_%1").arg(i), chunk));
  }
}

void fillLog(foundation::PreferenceStore& store, const foundation::Time& now) {
  foundation::Json records = foundation::Json::array();
  for (int i = 0; i < AgentAuditStore::kMaxRecords; ++i) {
    foundation::Json record = foundation::Json::object();
    record["at"] = foundation::jsonString((now - std::chrono::minutes(i)).toUtc().toIso8601());
    record["tool"] = "navigate";
    record["decision"] = "allow";
    record["category"] = "executed";
    record["confirmed"] = false;
    record["success"] = true;
    records.push_back(record);
  }
  QCoro::waitFor(
      store.setString(QString::fromLatin1(AgentAuditStore::kLogKey), foundation::dumpJson(records)));
}

void BM_RecordIntoAFullLog(benchmark::State& state) {
  QTemporaryDir folder;
  foundation::FilePreferenceStore prefs(folder.filePath(QStringLiteral("preferences.json")));
  const foundation::SystemClock clock;
  fillOtherValues(prefs);
  fillLog(prefs, clock.now());
  AgentAuditStore audit([&prefs]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs; }, clock);
  bench::runAgainstGoal(state, {15}, [&] {
    QCoro::waitFor(audit.record(QStringLiteral("click"), QStringLiteral("allow"), QStringLiteral("started"),
                                true, std::nullopt));
  });
  state.counters["file_kB"] = static_cast<double>(QFileInfo(prefs.path()).size()) / 1024.0;
}
BENCHMARK(BM_RecordIntoAFullLog)->Unit(benchmark::kMillisecond);

void BM_SmallWriteSameFile(benchmark::State& state) {
  QTemporaryDir folder;
  foundation::FilePreferenceStore prefs(folder.filePath(QStringLiteral("preferences.json")));
  const foundation::SystemClock clock;
  fillOtherValues(prefs);
  fillLog(prefs, clock.now());
  int i = 0;
  for (auto _ : state) {
    QCoro::waitFor(prefs.setInt(QStringLiteral("x"), ++i));
  }
}
BENCHMARK(BM_SmallWriteSameFile)->Unit(benchmark::kMillisecond);

void BM_SmallWriteSmallFile(benchmark::State& state) {
  QTemporaryDir folder;
  foundation::FilePreferenceStore prefs(folder.filePath(QStringLiteral("preferences.json")));
  int i = 0;
  for (auto _ : state) {
    QCoro::waitFor(prefs.setInt(QStringLiteral("x"), ++i));
  }
}
BENCHMARK(BM_SmallWriteSmallFile)->Unit(benchmark::kMillisecond);

void BM_RecordInMemory(benchmark::State& state) {
  foundation::MemoryPreferenceStore prefs;
  const foundation::SystemClock clock;
  fillLog(prefs, clock.now());
  AgentAuditStore audit([&prefs]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs; }, clock);
  for (auto _ : state) {
    QCoro::waitFor(audit.record(QStringLiteral("click"), QStringLiteral("allow"), QStringLiteral("started"),
                                true, std::nullopt));
  }
}
BENCHMARK(BM_RecordInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
