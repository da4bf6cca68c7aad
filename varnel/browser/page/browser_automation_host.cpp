/*
 * Answers scheduled research and tab hand-offs from two sources: the provider container, for
 * settings, agent state and the tab list, and the browser page, for live views and the agent
 * runtime. The container's answers don't depend on the page, which is held weakly and checked
 * before use. Once it is gone, queries give false or nullopt, commands to it do nothing, and
 * opening a tab throws a StateError.
 */
#include "varnel/browser/page/browser_automation_host.h"

#include "foundation/errors.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/public_address.h"

namespace varnel::browser {

BrowserAutomationHost::BrowserAutomationHost(VarnelBrowser& browser, foundation::ProviderContainer& container)
    : browser_(&browser), container_(container) {}

bool BrowserAutomationHost::mounted() const { return !browser_.isNull(); }

// Returns a copy, so a caller that waits in between must ask again to see a changed setting.
PrivacySettings BrowserAutomationHost::privacy() const {
  return container_.read(app::privacySettingsProvider)->state();
}

AgentState BrowserAutomationHost::agent() const { return container_.read(app::agentProvider)->state(); }

bool BrowserAutomationHost::aiBusy() const {
  return browser_ && browser_->assistant().pageAssistant().aiBusy();
}

std::optional<BrowserTab> BrowserAutomationHost::activeTab() const {
  return container_.read(tabManagerProvider)->state().activeTab();
}

QList<BrowserTab> BrowserAutomationHost::tabs() const {
  return container_.read(tabManagerProvider)->state().tabs;
}

// A tab can be in the list without a controller, so being listed doesn't make it scriptable.
bool BrowserAutomationHost::hasLiveView(const QString& tabId) const {
  return browser_ && browser_->controllerFor(tabId) != nullptr;
}

QString BrowserAutomationHost::searchAddress(const QString& query) const {
  const SearchEngine& engine =
      SearchEngineRegistry::resolve(container_.read(app::searchEngineProvider)->state());
  // Fully encoded so that the text can be passed on as an address: a space left in the URL comes
  // out as %20.
  return engine.buildSearchUri(query).toString(QUrl::FullyEncoded);
}

QCoro::Task<QList<QHostAddress>> BrowserAutomationHost::addressesOf(QString host) {
  // The resolver is kept in the coroutine's own frame, where it lasts until the lookup has
  // finished.
  const services::HostResolver resolve = container_.read(services::hostResolverProvider);
  co_return co_await resolve(std::move(host));
}

QCoro::Task<QString> BrowserAutomationHost::createTab(QString url, QString title) {
  // The tab manager could open the tab without the page; this check is what keeps a closed browser
  // from gaining tabs.
  if (!browser_) throw foundation::StateError(QStringLiteral("The browser is no longer available."));
  NewTab tab;
  tab.url = std::move(url);
  tab.title = std::move(title);
  co_return co_await container_.read(tabManagerProvider)->createTab(std::move(tab));
}

QCoro::Task<QString> BrowserAutomationHost::createResearchTab(QString url, QString title) {
  const QPointer<VarnelBrowser> browser = browser_;
  if (!browser) throw foundation::StateError(QStringLiteral("The browser is no longer available."));
  // Unlike createTab(), this goes through the page, which has to know its research tabs so that
  // endResearchTabs() can end them.
  co_return co_await browser->openResearchTab(std::move(url), std::move(title));
}

QCoro::Task<std::optional<QString>> BrowserAutomationHost::evaluateJsOnTab(QString tabId, QString script) {
  const QPointer<VarnelBrowser> browser = browser_;
  if (!browser) co_return std::nullopt;
  co_return co_await browser->evaluateJsOnTab(std::move(tabId), std::move(script));
}

// The runtime reports the new task through its start callback; a start that a gate refused reports
// nothing.
QCoro::Task<std::optional<QString>> BrowserAutomationHost::startResearchAgent(QString request) {
  const QPointer<VarnelBrowser> browser = browser_;
  if (!browser) co_return std::nullopt;
  // Shared with the callback, which the runtime may hold longer than this coroutine runs. If it
  // reports "t1", "t1" is returned; if it is never called, the optional stays empty and the caller
  // gets nullopt.
  auto started = std::make_shared<std::optional<QString>>();
  BrowserAgentRuntime::StartOptions options;
  options.researchOnly = true;
  options.onStarted = [started](const QString& taskId) { *started = taskId; };
  QCoro::Task<void> start = browser->agentRuntime().startBrowserAgent(std::move(request), std::move(options));
  co_await std::move(start);
  co_return *started;
}

// Goes to the agent's notifier, so a task can be stopped even after the page is gone.
void BrowserAutomationHost::stopAgentTask() { container_.read(app::agentProvider)->stopTask(); }

void BrowserAutomationHost::clearResearchOnly() {
  if (browser_) browser_->agentRuntime().clearResearchOnly();
}

void BrowserAutomationHost::endResearchTabs() {
  if (browser_) browser_->endResearchTabs();
}

void BrowserAutomationHost::followWithAgent(const QString& tabId) {
  // The task's tab moves only while a task runs; with an idle agent the runtime keeps the tab it
  // had.
  if (browser_ && agent().isRunning) browser_->agentRuntime().setTaskTabId(tabId);
}

}  // namespace varnel::browser
