#pragma once

#include "fake_agent_tool_host.h"
#include "web_view_fixture.h"

#include "foundation/json.h"
#include "varnel/agent/agent_page.h"

#include <functional>

namespace test {

// The fake browser page with one real web view as its task tab: scripts run in the view's isolated
// world and come back as one layer of JSON text, as the browser hands them over.
class WebToolHost : public FakeAgentToolHost {
 public:
  WebToolHost() { nonce = QStringLiteral("1700000000000000-1"); }

  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) override {
    scripts.append(script);
    if (beforeScript) beforeScript(script);
    if (!liveViews.contains(tabId)) co_return std::nullopt;
    try {
      co_return fixture.evaluateJsonText(QStringLiteral("return ") + script + QStringLiteral(";"));
    } catch (const std::exception& error) {
      co_return QStringLiteral("Error: ") + QString::fromUtf8(error.what());
    }
  }

  // Loads a page and observes it, as the agent does before it plans a step.
  foundation::Json loadAndObserve(const QString& html, const QUrl& url) {
    fixture.loadHtml(html, url);
    observed = url.toString();
    return varnel::agent::AgentPage::decodeResult(fixture.evaluateJsonText(
        QStringLiteral("return ") + varnel::agent::AgentPage::observe(nonce) + QLatin1Char(';')));
  }

  // The id the observation gave the first element whose label is `label`.
  static QString idOf(const foundation::Json& observation, const QString& label) {
    for (const foundation::Json& element : observation.at("elements")) {
      if (element.value("label", std::string()) == label.toStdString()) {
        return QString::fromStdString(element.at("id").get<std::string>());
      }
    }
    return {};
  }

  WebViewFixture fixture;
  std::function<void(const QString& script)> beforeScript;
};

}  // namespace test
