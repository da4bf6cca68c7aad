/*
 * Connects the browser page to its agent: setUpAgent gathers the stores, notifiers and callbacks
 * the runtime works with, builds the runtime on the page's host object, and hands out an entry
 * through which other code can start a task. Both that entry and direct callers go through
 * startAgentTask, so setUpAgent has to run first. Privacy changes flow to the runtime as pairs of
 * old and new settings.
 */
#include "foundation/errors.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/page/browser_agent_host.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/security/agent_audit_store.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/varnel_api.h"

namespace varnel::browser {

namespace {

// Holds the browser weakly because handoffs_ shares this entry by shared_ptr and a holder may
// outlive the page; a start after that does nothing.
class PageAgentEntry final : public AgentEntry {
 public:
  explicit PageAgentEntry(VarnelBrowser* browser) : browser_(browser) {}

  void startBrowserAgent(const QString& prompt, const QString& tabId) override {
    if (browser_) browser_->startAgentTask(prompt, tabId);
  }

 private:
  QPointer<VarnelBrowser> browser_;
};

// A refused start says why, as a message at the bottom of the page, instead of ending in the log.
QCoro::Task<void> showingFailure(QPointer<VarnelBrowser> browser, QCoro::Task<void> task) {
  try {
    co_await std::move(task);
  } catch (const foundation::UserError& error) {
    if (browser) browser->showSnack(error.message());
  }
}

}  // namespace

void VarnelBrowser::setUpAgent() {
  agentHost_ = std::make_unique<BrowserAgentHost>(*this, container_);
  BrowserAgentServices services;
  services.agent = container_.read(app::agentProvider);
  services.conversations = tabAi_;
  services.chat = &assistant_->agentChat();
  // State is read on each call, so the runtime sees the settings of that moment and not those at
  // setup.
  services.privacy = [privacy = privacy_] { return privacy->state(); };
  services.newCloudClient = [&container = container_] {
    return std::make_shared<services::OlvekCloudClient>(container.read(services::guestManagerProvider));
  };
  services.backend = [&container = container_]() { return container.future(services::varnelApiProvider); };
  services.providerId = [provider = container_.read(app::aiProviderIdProvider)] { return provider->state(); };
  services.searchEngineId = [engine = searchEngine_]() -> std::optional<QString> { return engine->state(); };
  services.audit = [&container = container_](QString tool, QString decision, QString category, bool confirmed,
                                             std::optional<bool> success) {
    return container.read(security::agentAuditStoreProvider)
        ->record(std::move(tool), std::move(decision), std::move(category), confirmed, success);
  };
  services.permissions = container_.read(assistantPermissionProvider);
  services.automation = container_.read(services::browserAutomationStoreProvider);
  services.resolve = container_.read(services::hostResolverProvider);
  // Has to come before services is moved into the runtime, since services.agent is read here.
  subscriptions_.push_back(
      services.agent->listen([this](const AgentState& state) { askBeforeDownloads(state.isRunning); }));
  agentRuntime_ = std::make_unique<BrowserAgentRuntime>(*agentHost_, std::move(services));
  handoffs_.agent = std::make_shared<PageAgentEntry>(this);
  // Set before listening, so the first change is compared with the settings at setup. Each later
  // change swaps in the new value and passes the one it replaced.
  lastAgentPrivacy_ = privacy_->state();
  subscriptions_.push_back(privacy_->listen([this](const PrivacySettings& settings) {
    const PrivacySettings previous = std::exchange(lastAgentPrivacy_, settings);
    agentRuntime_->privacyChanged(previous, settings);
  }));
}

void VarnelBrowser::startAgentTask(const QString& text, const QString& conversationTabId, bool asTyped) {
  BrowserAgentRuntime::StartOptions options;
  // An empty id leaves the option unset, so the runtime can tell "no conversation given" from a
  // real id.
  if (!conversationTabId.isEmpty()) options.conversationTabId = conversationTabId;
  options.asTyped = asTyped;
  startPageTask(showingFailure(this, agentRuntime_->startBrowserAgent(text, std::move(options))),
                "Starting a browser task");
}

std::optional<QString> VarnelBrowser::agentTaskTabId() const {
  // May be asked before setUpAgent has built the runtime; the answer is then no tab.
  return agentRuntime_ ? agentRuntime_->taskTabId() : std::nullopt;
}

}  // namespace varnel::browser
