// Prints one JSON object: the time of the agent's page observation on a large page (inside the page
// and with the round trip through the web view), of packing one planner request whose observation needs
// the text search and eight evidence pages, and of one answer preview over a 24,000-character reply
// (it runs after every streamed piece). Goals: 300 ms, 20 ms and 1 ms.

#include "bench_goal.h"
#include "plugins/webview/composition/window_composition.h"
#include "varnel/agent/agent_page.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "web_view_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <vector>

namespace {

using foundation::Json;
using varnel::agent::AgentPage;
using varnel::agent::AgentPlannerProtocol;

// Taking the vector by value lets this sort a copy, so the caller's samples keep their order. For
// an even count it returns the upper of the two middle values: 30 samples give index 15, the 16th
// smallest. The list must not be empty, since index 0 would then be out of range.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename F>
double microseconds(F&& run) {
  // The steady clock does not jump when the system time is set, so a sample cannot come out
  // negative.
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// 20,000 text nodes, 1,000 links and a form of 200 fields.
QString largePage() {
  QString html = QStringLiteral("<html><head><title>Large page</title></head><body><main><h1>Catalogue</h1>");
  // The 18,800 spans here, the 1,000 link labels and the 200 field labels below add up to the
  // 20,000 text nodes.
  for (int i = 0; i < 18800; ++i) {
    html += QStringLiteral("<span>Word %1 </span>").arg(i);
    // A break follows every twentieth span (i = 19, 39, ...), which gives 940 lines of 20 words.
    if (i % 20 == 19) {
      html += QStringLiteral("<br>");
    }
  }
  for (int i = 0; i < 1000; ++i) {
    html += QStringLiteral("<a href='/item/%1'>Item %1</a> ").arg(i);
  }
  html += QStringLiteral("<form action='/profile'>");
  for (int i = 0; i < 200; ++i) {
    html += QStringLiteral("<label>Field %1 <input name='field%1'></label>").arg(i);
  }
  return html + QStringLiteral("</form></main></body></html>");
}

Json observationNeedingTheTextSearch() {
  Json observation = Json::object();
  observation["url"] = "https://shop.test/phones";
  observation["title"] = "Phones";
  observation["text"] = std::string(9000, 't');
  observation["elements"] = Json::array();
  for (int i = 0; i < 100; ++i) {
    observation["elements"].push_back(
        Json::object({{"id", QStringLiteral("p%1").arg(i).toStdString()},
                      {"role", "a"},
                      {"label", QStringLiteral("Phone model %1").arg(i).toStdString()},
                      {"url", QStringLiteral("https://shop.test/p/%1").arg(i).toStdString()}}));
  }
  observation["host"] = Json::object({{"downloads", std::string(12000, 'd')}});
  return observation;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt wants this attribute set before the application object exists, and the environment variable
  // below must be in place before the web engine starts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication app(argc, argv);
  plugins::webview::chooseWebComposition();

  test::WebViewFixture fixture;
  fixture.view().show();
  fixture.loadHtml(largePage());
  const QString observe = AgentPage::observe(QStringLiteral("1-1"));
  std::vector<double> inPage;
  std::vector<double> roundTrip;
  for (int i = 0; i < 7; ++i) {
    QElapsedTimer clock;
    clock.start();
    // The observation script is spliced in as the value of a const, so it has to be a single
    // expression, and one that yields something with a length. The page's own clock stops before
    // the result travels back, which keeps that trip out of the first figure.
    const Json timed =
        fixture.evaluate(QStringLiteral("const start = performance.now(); const text = ") + observe +
                         QStringLiteral("; return [performance.now() - start, text.length];"));
    // The evaluation has already returned its value here, so this figure includes sending the
    // script, running it and receiving the answer.
    roundTrip.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    inPage.push_back(timed.at(0).get<double>());
  }

  const Json observation = observationNeedingTheTextSearch();
  QList<Json> evidence;
  // This list stays empty and serves as two of the packing arguments as well as the preview's
  // second argument.
  QStringList allowed;
  for (int i = 0; i < 8; ++i) {
    evidence.append(Json::object(
        {{"url", "https://source" + std::to_string(i) + ".test/"},
         {"title", "Source"},
         {"text", std::string(9000, 'e')},
         {"shopping", Json::object({{"product", "Phone 15"}, {"ordinaryPrice", "Rs. 70,000"}})}}));
  }
  varnel::agent::AgentPlanningContext context;
  context.request = QStringLiteral("Compare the prices of Phone 15 across shops");
  context.results = {QString(5000, u'r'), QString(5000, u'r'), QString(5000, u'r')};
  std::vector<double> packing;
  for (int i = 0; i < 30; ++i) {
    packing.push_back(microseconds(
        [&] { AgentPlannerProtocol::cloudContext(allowed, observation, allowed, evidence, context); }));
  }

  QString summary;
  // Each sentence is 70 characters, so the loop stops after 112 of them, at 7,840 characters.
  while (summary.size() < 7800) {
    summary += QStringLiteral("Shop https://source1.test/ sells it at Rs. 70,000 with free delivery. ");
  }
  // The reply is left open inside the evidence string, with no closing quote or brace, as a reply
  // is while it is still arriving.
  QString reply = QStringLiteral(R"({"action":"done","success":true,"summary":")") + summary +
                  QStringLiteral(R"(","evidence":")");
  // The padding brings the reply to exactly 24,000 characters: 43 of opening JSON, 7,840 of
  // summary and 14 up to the evidence leave 16,103 to fill. The text before it must stay shorter
  // than 24,000, or the count would turn negative.
  reply += QString(24000 - reply.size(), u'v');
  std::vector<double> preview;
  for (int i = 0; i < 200; ++i) {
    preview.push_back(microseconds([&] { AgentPlannerProtocol::visibleAnswerPreview(reply, allowed); }));
  }

  Json figures = Json::object();
  figures["observe_in_page_ms"] = median(inPage);
  figures["observe_round_trip_ms"] = median(roundTrip);
  // The goal is held against the round trip, the longer of the two observation figures, because it
  // contains the time inside the page.
  figures["observe_goal"] = bench::goalNote(median(roundTrip), {300});
  // The samples are in microseconds, so the median is divided by 1,000 to match the unit in the
  // key and in the goal.
  figures["cloud_context_ms"] = median(packing) / 1000;
  figures["cloud_context_goal"] = bench::goalNote(median(packing) / 1000, {20});
  figures["answer_preview_ms"] = median(preview) / 1000;
  figures["answer_preview_goal"] = bench::goalNote(median(preview) / 1000, {1});
  std::cout << figures.dump(2) << std::endl;
  return 0;
}
