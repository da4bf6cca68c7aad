#include "varnel/browser/handoff_tabs.h"

#include "foundation/async/sleep.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "varnel/agent/agent_page.h"
#include "varnel/browser/document_property_script.h"
#include "varnel/services/automation_id.h"

#include <algorithm>
#include <cmath>

namespace varnel::browser {

namespace {

constexpr std::chrono::milliseconds kFirstWait{100};
constexpr std::chrono::milliseconds kPoll{200};
constexpr std::chrono::seconds kLoadLimit{20};

bool listedReady(const HandoffHost& host, const QString& tabId) {
  for (const BrowserTab& tab : host.tabs()) {
    if (tab.tabId == tabId) return !tab.isLoading && host.hasLiveView(tabId);
  }
  return false;
}

// A new tab is listed as not loading until its view reports the load, and its view starts on an empty
// document: only the saved page itself, fully loaded, can take the scroll position.
QCoro::Task<bool> ready(std::shared_ptr<HandoffHost> host, QString tabId) {
  if (!listedReady(*host, tabId)) co_return false;
  const foundation::Json loaded = agent::AgentPage::decodeResult(co_await host->evaluateJsOnTab(
      tabId, documentPropertyScript(QStringLiteral("readyState")) +
                 QStringLiteral(" === 'complete' && location.href !== 'about:blank'")));
  co_return loaded == true;
}

// The offset to restore: within 0 to 1,000,000, and 0 for a value that is not a number.
double restoredOffset(double saved) {
  return std::isfinite(saved) ? std::clamp(saved, 0.0, HandoffTabs::kMaxScroll) : 0.0;
}

}  // namespace

QCoro::Task<QList<services::AutomationHandoffTab>> HandoffTabs::capture(std::shared_ptr<HandoffHost> host) {
  QList<services::AutomationHandoffTab> captured;
  QList<BrowserTab> chosen;
  for (const BrowserTab& tab : host->tabs()) {
    if (!tab.isPrivate && services::isAutomationUrl(tab.url) && chosen.size() < kMaxTabs) chosen.append(tab);
  }
  for (const BrowserTab& tab : chosen) {
    double offset = 0;
    if (host->mounted()) {
      const foundation::Json answer = agent::AgentPage::decodeResult(
          co_await host->evaluateJsOnTab(tab.tabId, QStringLiteral("window.scrollY")));
      if (answer.is_number()) offset = answer.get<double>();
    }
    captured.append({tab.url, tab.title, offset});
  }
  co_return captured;
}

QCoro::Task<> HandoffTabs::restore(std::shared_ptr<HandoffHost> host, services::AutomationHandoff handoff,
                                   foundation::async::TimerSource& timers) {
  const QList<services::AutomationHandoffTab> tabs = handoff.tabs.mid(0, kMaxTabs);
  for (const services::AutomationHandoffTab& saved : tabs) {
    if (!services::isAutomationUrl(saved.url)) {
      throw foundation::StateError(QStringLiteral("This handoff contains an invalid URL."));
    }
    const QString tabId = co_await host->createTab(saved.url, saved.title);
    if (!host->mounted()) co_return;
    host->followWithAgent(tabId);
    co_await foundation::async::sleep(kFirstWait, timers);
    const foundation::Time deadline = foundation::currentClock().now() + kLoadLimit;
    while (host->mounted() && foundation::currentClock().now() < deadline) {
      const bool loaded = co_await ready(host, tabId);
      if (loaded) break;
      co_await foundation::async::sleep(kPoll, timers);
    }
    if (!host->mounted()) co_return;
    // The answer does not matter: a page that is not ready by now simply stays at its top.
    co_await host->evaluateJsOnTab(tabId, QStringLiteral("window.scrollTo(0, %1)")
                                              .arg(QString::number(restoredOffset(saved.scrollY), 'g', 17)));
  }
}

}  // namespace varnel::browser
