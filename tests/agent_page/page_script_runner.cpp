/*
 * Turns the agent's script text into decoded answers on a live page. Synchronous scripts go
 * straight through run; asynchronous ones are registered by start under a token and then polled by
 * finish, both by way of run. A script that does not start or finish raises an exception, which
 * fails the calling test.
 */
#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <stdexcept>

namespace test {

using varnel::agent::AgentPage;

PageScriptRunner::PageScriptRunner() {
  // Shown, so that the page lays out at its size and its timers are not slowed down as a hidden page's.
  fixture_.view().show();
  // Media in the fixtures is muted, but a page without a user gesture must be allowed to start it.
  fixture_.page().settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
}

void PageScriptRunner::load(const QString& html, const QUrl& url) {
  fixture_.loadHtml(html, url);
  // Asks the page for its address, so url() has the browser's own spelling. It is read once per
  // load and does not follow later navigation.
  url_ = fixture_.evaluate(QStringLiteral("return location.href;")).get<std::string>().c_str();
}

foundation::Json PageScriptRunner::run(const QString& script) {
  // The script is placed after a return, so it must be a single expression.
  return AgentPage::decodeResult(
      fixture_.evaluateJsonText(QStringLiteral("return ") + script + QStringLiteral(";")));
}

foundation::Json PageScriptRunner::runAsync(const QString& script, int timeoutMs) {
  return finish(start(script), timeoutMs);
}

QString PageScriptRunner::start(const QString& script) {
  const QString token = QStringLiteral("%1-1").arg(++tokens_);
  const foundation::Json started = run(AgentPage::startAsync(token, script));
  if (started != foundation::Json::parse(R"({"pending":true})")) {
    throw std::runtime_error("The script did not start: " + started.dump());
  }
  return token;
}

foundation::Json PageScriptRunner::finish(const QString& token, int timeoutMs) {
  foundation::Json answer;
  const bool done = QTest::qWaitFor(
      [&] {
        answer = run(AgentPage::pollAsync(token));
        // An answer that is not an object ends the wait too, and it is tested first because
        // looking up a key in it would throw.
        return !answer.is_object() || answer.value("pending", false) != true;
      },
      timeoutMs);
  if (!done) {
    throw std::runtime_error("The asynchronous script did not finish in time.");
  }
  return answer;
}

foundation::Json PageScriptRunner::observe() { return run(AgentPage::observe(kNonce)); }

QString PageScriptRunner::idOf(const foundation::Json& observation, const QString& label) {
  for (const auto& element : observation.at("elements")) {
    if (foundation::toQString(element.at("label")) == label) {
      return foundation::toQString(element.at("id"));
    }
  }
  throw std::runtime_error("No observed element is labelled " + label.toStdString());
}

}  // namespace test
