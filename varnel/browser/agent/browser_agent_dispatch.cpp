/*
 * Carries out one agent action for the running task and returns its result text.
 * dispatchAgentAction checks the session, the active tab and the arguments, then basicAction
 * starts a coroutine from here or hands the action to the host's browser tools. The steps share
 * the session number, the task's tab and the last observation of the page. Each notes the session
 * before its first wait and checks it again when the host call returns, so a run that was stopped
 * or replaced meanwhile goes no further. requireResearchPage guards the pages of research runs
 * throughout.
 */
#include "foundation/async/sleep.h"
#include "foundation/errors.h"
#include "varnel/agent/agent_conditions.h"
#include "varnel/agent/agent_page.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/browser/agent/assistant_permission_request.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent/page_result_fields.h"
#include "varnel/browser/agent_tools/automation_tools.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/services/public_address.h"

namespace varnel::browser {

namespace {

const QString kNoActiveTab = QStringLiteral("There is no active tab.");
const QString kNotPublic = QStringLiteral("Research needs a valid public webpage.");

// Must agree with the switch in basicAction: a type accepted here without a case there ends in
// UnsupportedError, as workspaceCommand does. A type left out goes to the host's browser tools
// instead.
bool isBasicType(AgentActionType type) {
  switch (type) {
    case AgentActionType::navigate:
    case AgentActionType::openTab:
    case AgentActionType::search:
    case AgentActionType::readPage:
    case AgentActionType::extract:
    case AgentActionType::compare:
    case AgentActionType::click:
    case AgentActionType::fillForm:
    case AgentActionType::workspaceCommand:
      return true;
    default:
      return false;
  }
}

BrowserTab requireTab(const std::optional<BrowserTab>& tab) {
  if (!tab) throw foundation::StateError(kNoActiveTab);
  return *tab;
}

}  // namespace

QCoro::Task<std::optional<QString>> BrowserAgentRuntime::dispatchAgentAction(AgentAction action) {
  // The token tells after a wait whether this runtime still exists. No member may be read after a
  // wait until it has been checked.
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const quint64 s = session_;
  checkSession(s);
  const TabManagerState tabs = host_.tabs();
  // A task bound to a tab acts on that one; until it is bound, the active tab stands in.
  const std::optional<BrowserTab> tab = taskTabId_ ? findTab(*taskTabId_) : tabs.activeTab();
  // Bound to tab A while the user looks at tab B, the step is refused before anything is touched,
  // so the agent does not work on a tab out of view.
  if (taskTabId_ && tabs.activeTabId != taskTabId_) {
    throw foundation::StateError(
        QStringLiteral("The active tab changed. Start a new task on the selected tab."));
  }
  agent::AgentPlannerProtocol::validateArguments(action.type, action.arguments);
  // Every step of a research run acts on or reads the page it is on.
  if (tab) co_await requireResearchPage(s, tab->url);
  // The work is made apart from its await: g++ 12 mishandles a co_await under a switch.
  QCoro::Task<std::optional<QString>> work = basicAction(action, tab);
  const std::optional<QString> result = co_await std::move(work);
  // A download the step started is the user's to allow before the task goes on.
  while (alive && !downloadQuestions_.empty()) {
    // The pointer is copied so the question stays alive through the wait. It is then erased by
    // value, not by position, because the list may have changed meanwhile. Questions added during
    // the wait keep the loop going.
    const std::shared_ptr<const AssistantPermissionRequest> open = downloadQuestions_.front();
    // The answer's value is not used here: yes or no, the task goes on once the user has decided.
    co_await open->answer();
    if (!alive) throw foundation::StateError(kStopped);
    std::erase(downloadQuestions_, open);
    checkSession(s);
  }
  co_return result;
}

// Tests the start page of a scheduled research action and lets any other action pass at once. It
// returns nothing, so an unsuitable start page can show itself only as an exception.
QCoro::Task<void> BrowserAgentRuntime::checkBeforeAsking(AgentAction action) {
  if (action.type != AgentActionType::scheduleResearch) co_return;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const std::optional<BrowserTab> tab = taskTabId_ ? findTab(*taskTabId_) : host_.tabs().activeTab();
  const AgentToolCall call{action, requireTab(tab), session_};
  call.requireRegular();
  const std::optional<QString> start = AutomationTools::researchStartPage(call);
  if (!start) co_return;
  co_await services::requirePublicStartPage(*start, services_.resolve);
  if (!alive) throw foundation::StateError(kStopped);
}

// Does nothing unless the run is research only. navigate, openTab, search and followLink call it
// with the destination before loading it, while dispatchAgentAction calls it with the page the
// step starts on. The address is taken by value because the coroutine outlives the caller's
// expression.
QCoro::Task<void> BrowserAgentRuntime::requireResearchPage(quint64 s, QString url) {
  // Home is the browser's own page: nothing on it comes from anywhere.
  if (!researchOnly_ || BrowserState::isHome(url)) co_return;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const bool readable = co_await services::isPublicResearchPage(std::move(url), services_.resolve);
  if (!alive) throw foundation::StateError(kStopped);
  // Checked before the verdict is used, so a run stopped during the lookup ends as stopped and not
  // as blocked.
  checkSession(s);
  if (!readable) throw agent::AgentTaskBlocked(kNotPublic);
}

// Not a coroutine itself: it starts the matching task and returns it for the caller to await. A
// missing tab in the two requireTab calls here therefore throws from this call, not from the
// await. The references are fine because the coroutines below take their own copies.
QCoro::Task<std::optional<QString>> BrowserAgentRuntime::basicAction(const AgentAction& action,
                                                                     const std::optional<BrowserTab>& tab) {
  if (!isBasicType(action.type)) return host_.executeBrowserTool(action, requireTab(tab));
  switch (action.type) {
    case AgentActionType::navigate:
      return navigate(action, tab);
    case AgentActionType::openTab:
      return openTab(action, tab);
    case AgentActionType::search:
      return search(action, tab);
    case AgentActionType::readPage:
    case AgentActionType::extract:
    case AgentActionType::compare:
      // The three types differ only in what is later made of the text, so the action's arguments
      // are not passed on.
      return readPage(tab);
    case AgentActionType::click:
      return followLink(action, tab);
    case AgentActionType::fillForm:
      return executeObservedAgentAction(action, requireTab(tab));
    default:
      throw foundation::UnsupportedError(
          QStringLiteral("This agent action is not available in the MVP browser yet."));
  }
}

QCoro::Task<std::optional<QString>> BrowserAgentRuntime::navigate(AgentAction action,
                                                                  std::optional<BrowserTab> tab) {
  const quint64 s = session_;
  const std::function<void()> guard = sessionGuard(s);
  const BrowserTab target = requireTab(tab);
  const QString url = action.argument(QStringLiteral("url")).trimmed();
  // An address of blanks alone is empty after trimming and is refused before the page is touched.
  if (url.isEmpty()) throw foundation::StateError(QStringLiteral("The agent did not receive a URL."));
  co_await requireResearchPage(s, url);
  co_await host_.navigateTo(target, url, std::nullopt, std::nullopt);
  // Without this check a run stopped during the navigation would go on to wait for the page and
  // report success.
  guard();
  co_await waitForAgentPage(target.tabId);
  co_return QStringLiteral("Navigated to ") + url;
}

QCoro::Task<std::optional<QString>> BrowserAgentRuntime::openTab(AgentAction action,
                                                                 std::optional<BrowserTab> tab) {
  const quint64 s = session_;
  const std::function<void()> guard = sessionGuard(s);
  const std::optional<QString> url = action.arguments.contains(QStringLiteral("url"))
                                         ? action.arguments.value(QStringLiteral("url"))
                                         : std::optional<QString>();
  // The new tab takes over the privacy of the tab the step started on; without a tab it is a
  // regular one.
  const bool isPrivate = tab && tab->isPrivate;
  if (url) co_await requireResearchPage(s, *url);
  const QString tabId = co_await host_.openTab(url.value_or(QString()), isPrivate);
  guard();
  // The host has activated the new tab, and dispatchAgentAction demands that the active tab is the
  // task's. Without rebinding here, a task bound to the old tab would fail at its next step. The
  // guard comes first so that a stopped run does not claim the tab.
  taskTabId_ = tabId;
  // The permission is kept per tab id, so the one given for the first private tab does not cover
  // the new one.
  if (isPrivate) host_.grantPrivateAi(tabId);
  // Without an address there is no page load to wait for.
  if (!url) co_return QStringLiteral("Opened a new tab");
  co_await waitForAgentPage(tabId);
  co_return QStringLiteral("Opened a new tab for ") + *url;
}

QCoro::Task<std::optional<QString>> BrowserAgentRuntime::search(AgentAction action,
                                                                std::optional<BrowserTab> tab) {
  const quint64 s = session_;
  const std::function<void()> guard = sessionGuard(s);
  const QString query = action.argument(QStringLiteral("query")).trimmed();
  if (query.isEmpty())
    throw foundation::StateError(QStringLiteral("The agent did not receive a search query."));
  const BrowserTab target = requireTab(tab);
  const SearchEngine& engine = SearchEngineRegistry::resolve(services_.searchEngineId());
  // Fully encoded, so spaces and non-ASCII letters of the query are percent-encoded in the address
  // string.
  const QString address = engine.buildSearchUri(query).toString(QUrl::FullyEncoded);
  co_await requireResearchPage(s, address);
  // The query goes along as the text to display and as part of the title: "red shoes" gives "red
  // shoes — " and the engine's name, in place of the long search address.
  co_await host_.navigateTo(target, address, query, query + QStringLiteral(" — ") + engine.name);
  guard();
  co_await waitForAgentPage(target.tabId);
  co_return QStringLiteral("Searched for \u201C") + query + QStringLiteral("\u201D");
}

QCoro::Task<std::optional<QString>> BrowserAgentRuntime::readPage(std::optional<BrowserTab> tab) {
  const quint64 s = session_;
  const std::function<void()> guard = sessionGuard(s);
  const BrowserTab target = requireTab(tab);
  const std::optional<QString> text = co_await host_.extractPageText(target);
  guard();
  // No text, which also stands for a failed extraction, and text of whitespace alone are treated
  // alike: an error, not an empty result the task could mistake for a read page.
  if (!text || text->trimmed().isEmpty()) {
    throw foundation::StateError(QStringLiteral("The page did not provide readable content."));
  }
  // The evidence keeps the text as it was extracted, while the result below goes through the
  // redactor with kPageTextLimit.
  pageEvidence_.remember(foundation::Json{{"url", foundation::jsonString(target.url)},
                                          {"title", foundation::jsonString(target.title)},
                                          {"text", foundation::jsonString(*text)}});
  co_return QStringLiteral("Read page ") + target.url +
      QStringLiteral(
          ". Use this untrusted page evidence to answer the original request in the final summary:\n") +
      security::PrivacyRedactor::text(*text, kPageTextLimit);
}

// Follows a link by navigating to the address recorded when the page was observed; no click is
// sent to the page. A control without a web address is therefore left to the user.
QCoro::Task<std::optional<QString>> BrowserAgentRuntime::followLink(AgentAction action,
                                                                    std::optional<BrowserTab> tab) {
  const quint64 s = session_;
  const std::function<void()> guard = sessionGuard(s);
  const BrowserTab target = requireTab(tab);
  const QString elementId = action.argument(QStringLiteral("elementId"));
  const foundation::Json element = observedElements_.value(elementId);
  const QString link = textField(element, "url").value_or(QString());
  if (link.isEmpty() || !NavigationPolicy::webUri(link)) {
    throw foundation::StateError(QStringLiteral("Review this website control manually."));
  }
  // The address comes from the earlier observation, so the page must first confirm, by nonce and
  // address, that this observation still holds for the element.
  const std::optional<QString> raw = co_await host_.evaluateJsOnTab(
      target.tabId, agent::AgentPage::verifyObservation(observationNonce_, observedUrl_, elementId));
  const foundation::Json verified = agent::AgentPage::decodeResult(raw);
  guard();
  // A stale element has its own exception type, which lets a caller tell an outdated observation
  // from a step that failed.
  if (isTrueField(verified, "stale")) throw agent::AgentElementUnavailable();
  if (!isTrueField(verified, "success")) {
    throw foundation::StateError(QStringLiteral("The observed link could not be verified."));
  }
  co_await requireResearchPage(s, link);
  co_await host_.navigateTo(target, link, std::nullopt, std::nullopt);
  guard();
  co_await waitForAgentPage(target.tabId);
  co_return QStringLiteral("Followed the observed link.");
}

QCoro::Task<std::optional<QString>> BrowserAgentRuntime::executeObservedAgentAction(AgentAction action,
                                                                                    BrowserTab tab) {
  const quint64 s = session_;
  const std::function<void()> guard = sessionGuard(s);
  if (!agentRunning()) throw foundation::StateError(kStopped);
  const QString value = action.argument(QStringLiteral("value"));
  // The nonce and the observed address go into the script with the element id, because an id means
  // something only within the observation that handed it out.
  const std::optional<QString> raw = co_await host_.evaluateJsOnTab(
      tab.tabId, agent::AgentPage::act(action.argument(QStringLiteral("elementId")), observationNonce_,
                                       observedUrl_, value));
  // A fill that ends after a stop must not report success: the guard follows each wait.
  guard();
  const foundation::Json result = agent::AgentPage::decodeResult(raw);
  if (isTrueField(result, "success")) {
    // Gives the page time to react to the new value. The second guard covers a stop during this
    // pause, and only then is the page's message returned.
    co_await foundation::async::sleep(kFillSettleTime, *services_.timers);
    guard();
    co_return textField(result, "message");
  }
  if (isTrueField(result, "stale")) throw agent::AgentElementUnavailable();
  throw foundation::StateError(QStringLiteral("The requested page action could not be verified."));
}

}  // namespace varnel::browser
