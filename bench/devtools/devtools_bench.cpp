/*
 * Times the developer tools on large page answers: filtering a DOM snapshot as the user types, and
 * showing a 200,000-character source. Both inputs are JSON text built before the timed loop and
 * read with `decodeJsResult`. Each is measured once as plain computation and once through a shown
 * widget with its events processed, so the difference tells roughly what the widget adds. The
 * results are mean times with no goal attached.
 */
#include "foundation/json.h"
#include "varnel/devtools/dom_snapshot.h"
#include "varnel/devtools/dom_tree_view.h"
#include "varnel/devtools/js_result.h"
#include "varnel/devtools/sources_panel.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

namespace {

using foundation::Json;
using namespace varnel::devtools;

// A snapshot at its limits: 350 elements, 8 attributes of 180 characters and 100 characters of text
// each, 5 levels deep in groups of 7.
Json fullSnapshot() {
  int next = 0;
  std::function<Json(const std::string&, int)> node = [&](const std::string& id, int depth) {
    ++next;
    Json attributes = Json::object();
    for (int a = 0; a < 8; ++a) {
      attributes["data-attribute-" + std::to_string(a)] = std::string(170, 'v') + std::to_string(next);
    }
    Json children = Json::array();
    // Children are built depth first and all calls share `next`. A full branch below the root
    // would take 400 elements (1 + 7 x 57), so the limit of 350 is reached inside the first one:
    // the root gets a single child, whose seventh group is cut short.
    for (int c = 0; c < 7 && depth < 4 && next < 350; ++c)
      children.push_back(node(id + "." + std::to_string(c), depth + 1));
    return Json{{"id", id},
                {"tag", depth == 0 ? "html" : "div"},
                {"selector", "html:nth-of-type(1) > div:nth-of-type(" + std::to_string(next) + ")"},
                {"attributes", attributes},
                {"text", std::string(90, 't') + std::to_string(next)},
                {"children", children}};
  };
  return Json{{"root", node("0", 0)}, {"doctype", "<!DOCTYPE html>"}, {"truncated", true}};
}

// The answer of the snapshot script as the evaluate callback gives it: the script's JSON text.
QString snapshotAnswer() { return foundation::dumpJson(fullSnapshot()); }

// `v` occurs in every attribute value, `vv1` in those of the 111 elements numbered 1, 10 to 19 and
// 100 to 199, and `nothing here` nowhere, so the mean covers wide, narrow and empty searches in
// turn.
const QStringList kKeystrokes = {QStringLiteral("v"), QStringLiteral("vv1"), QStringLiteral("t2"),
                                 QStringLiteral("data-attribute-7"), QStringLiteral("nothing here")};

void snapshotRowsPerKeystroke(benchmark::State& state) {
  const auto snapshot = DomSnapshot::fromResult(decodeJsResult(snapshotAnswer()));
  const QSet<QString> expanded = snapshot->initiallyExpanded();
  qsizetype at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        visibleDomRows(snapshot->root, expanded, kKeystrokes[at++ % kKeystrokes.size()]));
  }
}
BENCHMARK(snapshotRowsPerKeystroke)->Unit(benchmark::kMicrosecond);

void snapshotTreeViewPerKeystroke(benchmark::State& state) {
  const auto snapshot = DomSnapshot::fromResult(decodeJsResult(snapshotAnswer()));
  const QSet<QString> expanded = snapshot->initiallyExpanded();
  DomTreeView view({[](const QString&) {}, [](const DomNode&) {}, [](const DomNode&) {}});
  view.resize(900, 400);
  view.show();
  view.setSnapshot(&*snapshot);
  qsizetype at = 0;
  for (auto _ : state) {
    view.present(
        {&*snapshot, &expanded, kKeystrokes[at++ % kKeystrokes.size()], false, std::nullopt, QString()});
    // Layout and painting that `present` leaves in the event queue happen here; without this call
    // they would fall outside the iteration that caused them.
    QCoreApplication::processEvents();
  }
}
BENCHMARK(snapshotTreeViewPerKeystroke)->Unit(benchmark::kMicrosecond);

QString sourceAnswer() {
  std::string body;
  while (body.size() < 200000) body += "function step(n) { return n * 2 + \"quoted\"; } // line\n";
  // A line has 54 characters, so 3,704 of them make 200,016 and the last one loses 16.
  // `source200KShown` checks for this exact length.
  body.resize(200000);
  return foundation::dumpJson(Json{{"ok", true}, {"status", 200}, {"body", body}});
}

void answerDecoded200KB(benchmark::State& state) {
  const QString answer = sourceAnswer();
  for (auto _ : state) benchmark::DoNotOptimize(decodeJsResult(answer));
  state.counters["bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(answerDecoded200KB)->Unit(benchmark::kMillisecond);

// From the page's answer to the painted viewer: decoding, the text set and laid out, one paint.
void source200KShown(benchmark::State& state) {
  const QString answer = sourceAnswer();
  // Plays the page: a script that asks for performance entries gets an empty list, any other gets
  // the source. It answers without suspending, so no waiting is timed.
  SourcesPanel panel([answer](QString script) -> QCoro::Task<JsAnswer> {
    if (script.contains(QStringLiteral("getEntriesByType"))) co_return QStringLiteral("[]");
    co_return answer;
  });
  panel.resize(1000, 500);
  panel.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    panel.loadFile(QStringLiteral("https://a.example/app.js"));
    panel.viewer()->repaint();
    QCoreApplication::processEvents();
  }
  // Without this check, a load that left the viewer empty would pass for a fast one.
  if (panel.viewer()->toPlainText().size() != 200000) state.SkipWithError("the source was not shown");
}
BENCHMARK(source200KShown)->Unit(benchmark::kMillisecond);

}  // namespace
