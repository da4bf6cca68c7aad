// Prints one JSON object: the time to read a 1.2 MB object of 100,000 keys, as a page or a cloud can
// send one (goal: under 100 ms), and a 24 MB text of many small records, for scale.

#include "foundation/json.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <iostream>
#include <vector>

namespace {

constexpr int kRuns = 15;
constexpr double kGoalMs = 100;

QByteArray objectOfKeys(int count) {
  QByteArray text = "{";
  for (int i = 0; i < count; ++i)
    text += (i ? ",\"" : "\"") + QByteArray::number(i, 36) + "\":" + QByteArray::number(i);
  return text + "}";
}

QByteArray listOfRecords(qsizetype bytes) {
  QByteArray text = "[";
  for (int i = 0; text.size() < bytes; ++i) {
    text += (i ? "," : "") + QByteArray(R"({"tabId":"t)") + QByteArray::number(i) +
            R"(","url":"https://site.example/a","title":"Page","isPinned":false,"visits":)" +
            QByteArray::number(i) + "}";
  }
  return text + "]";
}

// The median of kRuns reads, in milliseconds.
double medianParseMs(const QByteArray& text) {
  std::vector<double> runs;
  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer clock;
    clock.start();
    const foundation::Json value = foundation::parseJson(text);
    runs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    if (value.empty()) std::cerr << "The text read as empty." << std::endl;
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

}  // namespace

int main() {
  const QByteArray keys = objectOfKeys(100000);
  const double keysMs = medianParseMs(keys);
  const QByteArray records = listOfRecords(24 * 1024 * 1024);
  const double recordsMs = medianParseMs(records);
  const foundation::Json report = {
      {"object_of_100000_keys",
       {{"bytes", keys.size()},
        {"median_ms", keysMs},
        {"goal_ms", kGoalMs},
        {"goal", keysMs < kGoalMs ? "met" : "missed"}}},
      {"list_of_records", {{"bytes", records.size()}, {"median_ms", recordsMs}}},
  };
  std::cout << report.dump(2) << std::endl;
  return 0;
}
