/*
 * Carries the agent's requests to the browser and hands back the answers. Tab state and ordinary
 * new tabs go through the container's tab manager and work without a browser; the rest reaches the
 * page, the assistant, the form assistant or the agent tools through browser_, which is tested
 * first. Without a browser those calls answer with nothing, false or no effect, except
 * executeBrowserTool and hostObservation, which throw.
 */
#include "varnel/browser/page/browser_agent_host.h"

#include "foundation/errors.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent_tools/browser_agent_tools.h"
#include "varnel/browser/form_assistant/local_form_assistant.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/widgets/page_hand.h"
#include "varnel/browser/widgets/tab_web_view.h"
#include "varnel/browser/widgets/webview_surface.h"

namespace varnel::browser {

BrowserAgentHost::BrowserAgentHost(VarnelBrowser& browser, foundation::ProviderContainer& container)
    : browser_(&browser), container_(container) {}

bool BrowserAgentHost::mounted() const { return browser_ != nullptr; }

TabManagerState BrowserAgentHost::tabs() const { return container_.read(tabManagerProvider)->state(); }

bool BrowserAgentHost::hasWebView(const QString& tabId) const {
  return browser_ && browser_->controllerFor(tabId) != nullptr;
}

// The arguments are taken by value because a coroutine keeps its own copies while suspended,
// whereas a reference could outlive what it names.
QCoro::Task<std::optional<QString>> BrowserAgentHost::evaluateJsOnTab(QString tabId, QString script) {
  if (!browser_) co_return std::nullopt;
  co_return co_await browser_->evaluateJsOnTab(std::move(tabId), std::move(script));
}

// Null when the browser, the tab's view or its web surface is absent. The methods for clicks and
// keys below pass the result straight to PageHand, null included.
QWidget* BrowserAgentHost::pageOf(const QString& tabId) const {
  TabWebView* view = browser_ ? browser_->viewFor(tabId) : nullptr;
  auto* surface = view ? view->findChild<WebviewSurface*>() : nullptr;
  return surface ? surface->nativeView() : nullptr;
}

foundation::Subscription BrowserAgentHost::watchUserClicks(const QString& tabId,
                                                           std::function<void(QPointF at)> clicked) {
  return PageHand::watchClicks(pageOf(tabId), std::move(clicked));
}

bool BrowserAgentHost::pageHasKeys(const QString& tabId) const { return PageHand::hasKeys(pageOf(tabId)); }

void BrowserAgentHost::pressKeys(const QString& tabId, const QString& text) {
  PageHand::pressKeys(pageOf(tabId), text);
}

QCoro::Task<void> BrowserAgentHost::navigateTo(BrowserTab tab, QString url,
                                               std::optional<QString> displayText,
                                               std::optional<QString> title) {
  if (!browser_) co_return;
  co_await browser_->navigateTo(std::move(tab), std::move(url), std::move(displayText), std::move(title));
}

QCoro::Task<QString> BrowserAgentHost::openTab(QString url, bool isPrivate) {
  // A tab a research run opens is one of its tabs, kept on the public web as its first one is.
  if (browser_ && browser_->agentRuntime().researchOnly()) {
    // A research tab gets a fixed title, and isPrivate plays no part here; without a browser the
    // ordinary path below is taken.
    co_return co_await browser_->openResearchTab(std::move(url), QStringLiteral("New Tab"));
  }
  NewTab tab;
  tab.url = std::move(url);
  tab.isPrivate = isPrivate;
  co_return co_await container_.read(tabManagerProvider)->createTab(std::move(tab));
}

QCoro::Task<std::optional<QString>> BrowserAgentHost::extractPageText(BrowserTab tab) {
  if (!browser_) co_return std::nullopt;
  co_return co_await browser_->assistant().pageAssistant().extractPageText(std::move(tab));
}

bool BrowserAgentHost::canShareAiTab(const BrowserTab& reference, const BrowserTab& candidate) const {
  return browser_ && browser_->assistant().pageAssistant().canShareAiTab(reference, candidate);
}

bool BrowserAgentHost::privateAiAllowed(const QString& tabId) const {
  // A missing browser counts as no permission.
  return browser_ && browser_->assistant().pageAssistant().privateAiTabs().contains(tabId);
}

// Returns no answer and does not wait, while allowPrivateAi is a task whose outcome the caller
// must await.
void BrowserAgentHost::grantPrivateAi(const QString& tabId) {
  if (browser_) browser_->assistant().pageAssistant().grantPrivateAi(tabId);
}

QCoro::Task<bool> BrowserAgentHost::allowPrivateAi(BrowserTab tab) {
  if (!browser_) co_return false;
  co_return co_await browser_->assistant().pageAssistant().allowPrivateAi(std::move(tab));
}

QCoro::Task<bool> BrowserAgentHost::ensureAgentConsent() {
  // A missing browser counts as consent not given.
  if (!browser_) co_return false;
  co_return co_await browser_->assistant().ensureAiConsent(security::AiTransferKind::agent);
}

QCoro::Task<void> BrowserAgentHost::showCopyrightResponse(QString text, BrowserTab tab) {
  if (!browser_) co_return;
  co_await browser_->assistant().pageAssistant().showCopyrightResponse(std::move(text), std::move(tab));
}

void BrowserAgentHost::openAi() {
  if (browser_) browser_->assistant().openAiForAgent();
}

void BrowserAgentHost::showNotice(const QString& text) {
  if (browser_) browser_->showSnack(text);
}

QCoro::Task<bool> BrowserAgentHost::handleLocalFormRequest(QString text, BrowserTab tab) {
  if (!browser_) co_return false;
  co_return co_await browser_->formAssistant().handleLocalFormRequest(std::move(text), std::move(tab));
}

QCoro::Task<std::optional<QString>> BrowserAgentHost::executeBrowserTool(AgentAction action, BrowserTab tab) {
  // None is a possible result of a tool, so a missing browser is told apart from it by throwing;
  // the caller receives the error when it awaits the task.
  if (!browser_) throw foundation::StateError(BrowserAgentRuntime::kStopped);
  co_return co_await browser_->agentTools().executeBrowserTool(std::move(action), std::move(tab));
}

QCoro::Task<foundation::Json> BrowserAgentHost::hostObservation(BrowserTab tab) {
  if (!browser_) throw foundation::StateError(BrowserAgentRuntime::kStopped);
  co_return co_await browser_->agentTools().agentHostObservation(std::move(tab));
}

void BrowserAgentHost::validateCartCompletion(const agent::AgentDecision& decision) {
  if (browser_) browser_->agentTools().validateCartCompletion(decision);
}

}  // namespace varnel::browser
