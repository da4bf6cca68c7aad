// Prints one JSON object: how long the UI thread works on one save into a preference file on disk that
// holds 500 history entries and 100 tabs, for a save of the tabs and for a recorded visit; and, for
// comparison, how long each takes until it is on disk. The UI-thread time counts the call and every
// event the UI thread handles until the write is done, but not the time it sits idle while the writer
// thread writes; it must stay under one frame (16 ms).

#include "bench_goal.h"
#include "foundation/preferences/file_preference_store.h"
#include "foundation/time.h"
#include "varnel/storage/local_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <vector>

namespace {

using varnel::storage::LocalStore;

constexpr int kHistory = 500;
constexpr int kTabs = 100;
constexpr int kRuns = 40;

QString pageUrl(int n) {
  return QStringLiteral(
             "https://www.example-news.org/world/2024/05/%1/a-long-article-slug-about-things-"
             "that-happened?utm_source=feed&ref=%2")
      .arg(n)
      .arg(n * 7919);
}

struct Timing {
  double uiThreadMs = 0;
  double untilOnDiskMs = 0;
};

// Runs one save to its end on this thread's event loop, timing the work the loop does.
Timing measure(const std::function<QCoro::Task<void>()>& save) {
  QElapsedTimer total;
  total.start();
  QElapsedTimer busy;
  busy.start();
  bool done = false;
  auto task = [&]() -> QCoro::Task<void> {
    co_await save();
    done = true;
  }();
  qint64 busyNs = busy.nsecsElapsed();
  while (!done) {
    busy.restart();
    QCoreApplication::processEvents();
    busyNs += busy.nsecsElapsed();
    if (!done) QThread::usleep(50);
  }
  return {busyNs / 1e6, total.nsecsElapsed() / 1e6};
}

nlohmann::ordered_json summary(std::vector<Timing> runs) {
  const auto figure = [&runs](double Timing::*field) {
    std::vector<double> values;
    for (const Timing& run : runs) values.push_back(run.*field);
    std::sort(values.begin(), values.end());
    return nlohmann::ordered_json{{"median", values[values.size() / 2]},
                                  {"p90", values[values.size() * 9 / 10]},
                                  {"max", values.back()}};
  };
  nlohmann::ordered_json uiThread = figure(&Timing::uiThreadMs);
  uiThread["goal"] = bench::goalNote(uiThread["max"].get<double>(), {16});
  return {{"runs", runs.size()},
          {"ui_thread_ms", uiThread},
          {"until_on_disk_ms", figure(&Timing::untilOnDiskMs)}};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("varnel/preferences.json"));
  foundation::FilePreferenceStore prefs(path);
  LocalStore store([&prefs]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs; });

  foundation::Time visited = foundation::Time::now();
  int visit = 0;
  const auto nextVisit = [&] {
    ++visit;
    visited = visited + std::chrono::milliseconds(1);
    return varnel::HistoryEntry{
        .id = QString::number(visit),
        .url = pageUrl(visit),
        .title = QStringLiteral("An article about things that happened, part %1").arg(visit),
        .visitedAt = visited};
  };
  for (int i = 0; i < kHistory; ++i) measure([&] { return store.addHistory(nextVisit()); });

  QList<varnel::BrowserTab> tabs;
  for (int i = 0; i < kTabs; ++i) {
    tabs.append(varnel::BrowserTab{
        .tabId = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
        .url = pageUrl(100000 + i),
        .title = QStringLiteral("Tab %1 — An article about things").arg(i),
        .isActive = i == 0,
        .createdAt = visited,
        .lastVisitedAt = visited});
  }

  std::vector<Timing> tabSaves;
  std::vector<Timing> visits;
  for (int run = 0; run < kRuns; ++run) {
    tabs[run % kTabs] = tabs[run % kTabs].copyWith({.title = QStringLiteral("Retitled %1").arg(run)});
    tabSaves.push_back(measure([&] { return store.saveTabs(tabs); }));
    visits.push_back(measure([&] { return store.addHistory(nextVisit()); }));
  }

  nlohmann::ordered_json report = {
      {"history_entries", kHistory},
      {"tabs", kTabs},
      {"preference_file_kib", QFileInfo(path).size() / 1024.0},
      {"save_tabs", summary(tabSaves)},
      {"record_visit", summary(visits)},
  };
  std::cout << report.dump(2) << std::endl;
  return 0;
}
