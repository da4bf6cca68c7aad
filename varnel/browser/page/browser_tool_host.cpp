/*
 * Lets the agent's tools act on the browser page without owning it. Questions about the task go
 * through runtime(), and work on tabs, captures and the assistant goes to the page; both are
 * looked up again on each call because the page may close between two steps of a tool. When it is
 * gone, plain queries give an empty or negative answer, while session checks and captures throw a
 * StateError to end the tool. Coroutines that wait on the assistant or a controller first take a
 * shared pointer to it, so it outlives the wait.
 */
#include "varnel/browser/page/browser_tool_host.h"

#include "foundation/errors.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/link_file_name.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/page_capture.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/widgets/download_request_dialogs.h"

namespace varnel::browser {

BrowserToolHost::BrowserToolHost(VarnelBrowser& browser) : browser_(&browser) {}

bool BrowserToolHost::mounted() const { return !browser_.isNull(); }

// Null covers both a page that is gone and one without a runtime, so callers need a single check.
// The pointer is borrowed from the page and isn't to be stored.
BrowserAgentRuntime* BrowserToolHost::runtime() const {
  return browser_ ? browser_->agentRuntime_.get() : nullptr;
}

std::optional<QString> BrowserToolHost::agentTaskTabId() const {
  const BrowserAgentRuntime* task = runtime();
  return task ? task->taskTabId() : std::nullopt;
}

void BrowserToolHost::setAgentTaskTabId(const QString& tabId) {
  // Without a runtime the id is dropped silently, since there is no task to move.
  if (BrowserAgentRuntime* task = runtime()) task->setTaskTabId(tabId);
}

// Without a page there is no task: session 0 never matches a started one, so the check stops the tool.
quint64 BrowserToolHost::agentSession() const {
  const BrowserAgentRuntime* task = runtime();
  return task ? task->session() : 0;
}

QString BrowserToolHost::observationNonce() const {
  const BrowserAgentRuntime* task = runtime();
  return task ? task->observationNonce() : QString();
}

QString BrowserToolHost::observedUrl() const {
  const BrowserAgentRuntime* task = runtime();
  return task ? task->observedUrl() : QString();
}

bool BrowserToolHost::agentResearchOnly() const {
  const BrowserAgentRuntime* task = runtime();
  return task && task->researchOnly();
}

QString BrowserToolHost::authorizedUserContext() const {
  const BrowserAgentRuntime* task = runtime();
  return task ? task->authorizedUserContext() : QString();
}

std::optional<QString> BrowserToolHost::storageAnswer() const {
  const BrowserAgentRuntime* task = runtime();
  return task ? task->storageAnswer() : std::nullopt;
}

// Returns nothing, so a stopped task shows as an exception. A tool has to check again after a
// wait, because the session may have changed meanwhile.
void BrowserToolHost::checkAgentSession(quint64 session) {
  const BrowserAgentRuntime* task = runtime();
  if (!task) throw foundation::StateError(AgentToolErrors::kTaskStopped);
  task->checkSession(session);
}

QCoro::Task<void> BrowserToolHost::waitForAgentPage(QString tabId) {
  BrowserAgentRuntime* task = runtime();
  // Thrown inside the coroutine, so the caller sees it on awaiting the task, not on making the
  // call.
  if (!task) throw foundation::StateError(AgentToolErrors::kTaskStopped);
  co_await task->waitForAgentPage(std::move(tabId));
}

bool BrowserToolHost::hasLiveView(const QString& tabId) const {
  return browser_ && browser_->controllerFor(tabId) != nullptr;
}

QCoro::Task<std::optional<QString>> BrowserToolHost::evaluateJsOnTab(QString tabId, QString script) {
  const QPointer<VarnelBrowser> browser = browser_;
  if (!browser) co_return std::nullopt;
  co_return co_await browser->evaluateJsOnTab(std::move(tabId), std::move(script));
}

void BrowserToolHost::goBack(const QString& tabId) {
  if (!browser_) return;
  // A tab without a live view has no history to step through, so the call does nothing.
  if (const auto controller = browser_->controllerFor(tabId)) controller->goBack();
}

void BrowserToolHost::disposeView(const QString& tabId) {
  if (browser_) browser_->disposeView(tabId);
}

// Every argument is named before its co_await: g++ 12 mishandles temporaries built inside one.
QCoro::Task<QString> BrowserToolHost::exportPagePdf(BrowserTab tab, std::optional<quint64> agentSession,
                                                    std::optional<QString> fileName) {
  const QPointer<VarnelBrowser> browser = browser_;
  if (!browser) throw foundation::StateError(QStringLiteral("The browser is no longer available."));
  PageCapture::Services services = browser->captureServices();
  // The check is installed only for an agent's export. With session 7, the capture is followed by
  // a check against 7; without a session, the page's own services go on unchanged.
  if (agentSession) services.afterCapture = sessionCheck(*agentSession);
  // Looked up in its own statement because `tab` is moved in the call below, and the order in
  // which arguments are evaluated isn't fixed. The shared pointer also keeps the controller alive
  // during the capture, even if the view is disposed.
  const std::shared_ptr<webview_windows::WebviewController> controller = browser->controllerFor(tab.tabId);
  co_return co_await PageCapture::exportPagePdf(std::move(tab), controller, std::move(services),
                                                std::move(fileName));
}

// `session` is captured by value, so the check still compares against the task that began the
// export after a newer one has started. The page is tested before `this` is used, and once it is
// gone the check does nothing.
std::function<void()> BrowserToolHost::sessionCheck(quint64 session) {
  return [this, browser = browser_, session] {
    if (browser) checkAgentSession(session);
  };
}

QCoro::Task<QByteArray> BrowserToolHost::capturePagePng(BrowserTab tab) {
  const QPointer<VarnelBrowser> browser = browser_;
  if (!browser) throw foundation::StateError(QStringLiteral("The browser is no longer available."));
  // As in exportPagePdf(), tab.tabId has to be read before `tab` is moved.
  const std::shared_ptr<webview_windows::WebviewController> controller = browser->controllerFor(tab.tabId);
  co_return co_await PageCapture::capturePagePng(std::move(tab), controller);
}

QCoro::Task<QString> BrowserToolHost::saveToolBytes(BrowserTab tab, QByteArray bytes, QString name,
                                                    QString mime) {
  const QPointer<VarnelBrowser> browser = browser_;
  if (!browser) throw foundation::StateError(QStringLiteral("The browser is no longer available."));
  // The services are used as the page gives them: no session check is added here, so a tool that
  // needs one calls checkAgentSession() itself.
  PageCapture::Services services = browser->captureServices();
  co_return co_await PageCapture::saveToolBytes(std::move(tab), std::move(bytes), std::move(name),
                                                std::move(mime), std::move(services));
}

QCoro::Task<bool> BrowserToolHost::allowPrivateAi(BrowserTab tab) {
  if (!browser_) co_return false;
  // The wait may last until the user answers, and the page can close meanwhile; this copy keeps
  // the assistant alive until then.
  const std::shared_ptr<BrowserAssistant> assistant = browser_->assistant_;
  co_return co_await assistant->pageAssistant().allowPrivateAi(std::move(tab));
}

// Without a page no tab may be shared.
bool BrowserToolHost::canShareAiTab(const BrowserTab& tab, const BrowserTab& candidate) const {
  return browser_ && browser_->assistant().pageAssistant().canShareAiTab(tab, candidate);
}

QCoro::Task<void> BrowserToolHost::askAi(QString question, QString conversationTabId, bool allowActions) {
  if (!browser_) co_return;
  const std::shared_ptr<BrowserAssistant> assistant = browser_->assistant_;
  AskOptions options;
  options.allowActions = allowActions;
  // The conversation is named explicitly, so the question belongs to that tab even if the user has
  // switched to another.
  options.conversationTabId = std::move(conversationTabId);
  co_await assistant->pageAssistant().askAi(std::move(question), std::move(options));
}

QCoro::Task<bool> BrowserToolHost::ensureAiConsent(security::AiTransferKind kind) {
  // A missing page counts as consent not given, so the caller has no leave to send anything.
  if (!browser_) co_return false;
  const std::shared_ptr<BrowserAssistant> assistant = browser_->assistant_;
  co_return co_await assistant->ensureAiConsent(kind);
}

void BrowserToolHost::openAi() {
  if (browser_) browser_->assistant().openAiForAgent();
}

void BrowserToolHost::showSnack(const QString& text) {
  if (browser_) browser_->showSnack(text);
}

// Works from the address alone, so it still answers after the page is gone.
QString BrowserToolHost::fileNameFor(const QString& url) const { return linkFileName(url); }

QCoro::Task<bool> BrowserToolHost::confirmDangerousDownload(QString url, QString fileName) {
  if (!browser_) co_return false;
  const QPointer<QWidget> parent = browser_.data();
  const std::optional<bool> confirmed =
      co_await DownloadRequestDialogs::confirmDangerous(parent, std::move(url), std::move(fileName));
  // Only an explicit yes lets the download go on: false and an empty optional, a dialog that ended
  // without an answer, both give false.
  co_return confirmed == true;
}

QCoro::Task<std::optional<QString>> BrowserToolHost::askSaveLocation(QString folder, QString fileName) {
  if (!browser_) co_return std::nullopt;
  // Passed as a guarded pointer, so the dialog code can tell if the page is destroyed while it
  // waits.
  const QPointer<QWidget> parent = browser_.data();
  co_return co_await DownloadRequestDialogs::askSaveLocation(parent, std::move(folder), std::move(fileName));
}

}  // namespace varnel::browser
