/*
 * Plans one step of an agent task from what the browser shows. A step waits for the task's page to
 * settle, observes it, adds other pages and known addresses, requests a plan, verifies that the
 * page is unchanged and then decodes the reply into a decision. Requests that are recognized as
 * simple commands are answered locally before any plan is requested. The observation's nonce,
 * address and elements are kept in members, which the verification and the permission prompts read
 * later. Because each wait lets the user stop the run or switch tabs, the session and the task's
 * tab are checked again along the way.
 */
#include "foundation/async/sleep.h"
#include "foundation/async/timeout.h"
#include "foundation/errors.h"
#include "foundation/regex.h"
#include "varnel/agent/agent_command_router.h"
#include "varnel/agent/agent_conditions.h"
#include "varnel/agent/agent_page.h"
#include "varnel/agent/agent_page_readiness.h"
#include "varnel/agent/agent_plan_validation_exception.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/agent/secret_field.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/browser/agent/agent_readiness_probe.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent/page_result_fields.h"
#include "varnel/browser/agent_tools/automation_tools.h"
#include "varnel/browser/assistant/agent_chat_link.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/security/agent_safety_policy.h"
#include "varnel/services/backend_chat_message.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/varnel_api.h"

#include <algorithm>
#include <chrono>

namespace varnel::browser {

namespace {

const QString kTabChanged = QStringLiteral("The active tab changed.");
const QString kUnavailableStatus = QStringLiteral(
    "pageLoadUnavailable: no page content was verified. Choose another observed source or search; do not "
    "repeat the failed navigation or cite this page as read.");
const QString kPlaybackUnverified =
    QStringLiteral("Playback could not be verified. Check the player and press Play.");

bool isWeb(const QString& url) { return NavigationPolicy::webUri(url).has_value(); }

// Keeps the first occurrence in its place, so the order in which addresses are gathered is
// preserved.
void appendUnique(QStringList& list, const QString& url) {
  if (!list.contains(url)) list.append(url);
}

// Joins the time in microseconds and the session: session 7 at 1000000 gives "1000000-7".
QString nonceFor(const foundation::Clock& clock, quint64 session) {
  return QString::number(clock.now().microsecondsSinceEpoch()) + u'-' + QString::number(session);
}

// Has the fields that the rest of planning reads from a real observation, so an empty tab or a
// failed page can take the same path. Only the failed page carries a status telling the planner
// not to cite it.
foundation::Json placeholderObservation(const QString& url, bool unavailable) {
  foundation::Json observation{{"url", foundation::jsonString(url)},
                               {"title", unavailable ? "Page unavailable" : "New tab"},
                               {"elements", foundation::Json::array()},
                               {"text", ""}};
  if (unavailable)
    observation["status"] = foundation::Json::array({foundation::jsonString(kUnavailableStatus)});
  return observation;
}

// Sets no action, so the decision carries only an outcome and its text.
agent::AgentDecision finished(const QString& summary, bool success) {
  agent::AgentDecision decision;
  decision.summary = summary;
  decision.success = success;
  return decision;
}

// What the createWatch steps of the task answered where the new watch's first check failed: the watch
// stands, but what it was to read was not read, so the task ends with a limitation rather than as
// completed, and its answer says what went wrong.
QStringList failedWatchChecks(const agent::AgentPlanningContext& context) {
  static const QString completed = QStringLiteral("Completed: ");
  // Results are plain text with no link to their action, so a completed createWatch step has to
  // exist before any of them is read as a watch's answer.
  const bool savedWatch = std::ranges::any_of(context.actions, [](const AgentAction& action) {
    return action.type == AgentActionType::createWatch && action.status == AgentActionStatus::completed;
  });
  QStringList failed;
  if (!savedWatch) return failed;
  for (const QString& result : context.results) {
    if (!result.startsWith(completed + AutomationTools::kWatchSaved) ||
        !result.contains(AutomationTools::kFirstCheckFailed)) {
      continue;
    }
    QString answer = result.mid(completed.size());
    answer.remove(AutomationTools::kChecksRunNote);
    failed.append(answer.trimmed());
  }
  return failed;
}

// The answer with every failed first check it does not tell yet added after it.
QString withFailedChecks(QString answer, const QStringList& failed) {
  // The test runs against the growing answer, so two identical failures are added once.
  for (const QString& failure : failed) {
    if (!answer.contains(failure)) answer += QStringLiteral("\n\n") + failure;
  }
  return answer;
}

// Needs a hit in both patterns, and neither asks for whole words: "playlist of songs" matches
// through "play" and "song".
bool wantsPlayback(const QString& request) {
  static const foundation::Regex play(QStringLiteral("(play|chala|बजा|चलाओ)"), u"i");
  static const foundation::Regex media(
      QStringLiteral("(song|music|video|audio|youtube|gaana|gana|गाना|गीत|संगीत)"), u"i");
  return play.test(request) && media.test(request);
}

// The element maps of an observation; a missing or bent list counts as empty.
QList<foundation::Json> elementsOf(const foundation::Json& observation) {
  QList<foundation::Json> elements;
  if (!observation.is_object() || !observation.contains("elements") || !observation["elements"].is_array()) {
    return elements;
  }
  for (const foundation::Json& element : observation["elements"]) {
    if (element.is_object()) elements.append(element);
  }
  return elements;
}

// A string id is used as it is, while any other value is keyed by its JSON text, so the number 12
// becomes "12".
QString idOf(const foundation::Json& element) {
  const foundation::Json& id = element.contains("id") ? element["id"] : foundation::Json();
  return id.is_string() ? foundation::toQString(id) : QString::fromStdString(id.dump());
}

// The page is probed every 250 ms, but a ready document is probed again as soon as it can count as
// settled: waiting out the whole interval past that moment would only delay every step.
std::chrono::milliseconds nextProbeIn(const agent::AgentPageReadiness& readiness, foundation::Time now) {
  const std::optional<foundation::Time> settles = readiness.settlesAt();
  if (!settles) return BrowserAgentRuntime::kPagePollInterval;
  // Rounds up, because rounding down would probe just before the page can count as settled. With
  // 80.2 ms left the wait is 81 ms, with 400 ms it is cut to 250, and a moment already past gives
  // 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*settles - now);
  return std::clamp(left, std::chrono::milliseconds(0), BrowserAgentRuntime::kPagePollInterval);
}

}  // namespace

// Returns once the readiness tracker accepts the page, and throws AgentPageLoadUnavailable when
// the deadline passes first. A closed tab is reported separately as a StateError.
QCoro::Task<void> BrowserAgentRuntime::waitForAgentPage(QString tabId) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const quint64 s = session_;
  const foundation::Clock& clock = *services_.clock;
  foundation::async::TimerSource& timers = *services_.timers;
  const foundation::Time deadline =
      clock.now() + std::chrono::duration_cast<std::chrono::microseconds>(kPageWaitLimit);
  agent::AgentPageReadiness readiness;
  const std::function<void()> guard = sessionGuard(s);
  while (host_.mounted() && clock.now() < deadline) {
    guard();
    if (!findTab(tabId)) throw foundation::StateError(kTabClosed);
    // There is nothing to run a probe in yet, so an empty observation is recorded and the loop
    // waits for a web view until the deadline.
    if (!host_.hasWebView(tabId)) {
      readiness.observe(QString(), std::nullopt, clock.now());
    } else {
      // Each probe gets only what remains of the whole wait, so slow probes cannot add up to more
      // than the limit.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.now());
      std::optional<QString> raw;
      try {
        // A page that never answers must not hold the task past its deadline.
        raw = co_await foundation::async::timeout(
            host_.evaluateJsOnTab(tabId, agentReadinessProbe(nonceFor(clock, s))), left,
            QStringLiteral("The page did not answer."), timers);
      } catch (const foundation::TimeoutError&) {
        // Checked before leaving the loop, so that a run that was stopped during the probe is not
        // reported as an unavailable page.
        guard();
        break;
      }
      guard();
      // Looked up again because the tab may have closed or moved to another address while the
      // probe ran.
      const std::optional<BrowserTab> tab = findTab(tabId);
      if (!tab) throw foundation::StateError(kTabClosed);
      if (readiness.observe(tab->url, agent::AgentPage::decodeResult(raw), clock.now())) co_return;
    }
    co_await foundation::async::sleep(nextProbeIn(readiness, clock.now()), timers);
    // The loop condition reads host_, so the runtime must be known to exist before going round
    // again.
    if (!alive) throw foundation::StateError(kStopped);
  }
  throw agent::AgentPageLoadUnavailable();
}

// Takes one step and returns either an action to run, a question for the user or a final summary.
// It throws when the run stops, the tab changes or the reply cannot be used.
QCoro::Task<agent::AgentDecision> BrowserAgentRuntime::planBrowserStep(agent::AgentPlanningContext context) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const quint64 s = session_;
  // A shared copy keeps this client alive through the waits, even if cloudClient_ is replaced
  // meanwhile.
  const std::shared_ptr<services::OlvekCloudClient> client = cloudClient_;
  const std::function<void()> guard = sessionGuard(s);
  guard();
  // Applies only when the request being planned differs from the one the runtime's own agent
  // holds.
  if (context.request != services_.agent->request() &&
      security::AgentSafetyPolicy::hasCartIntent(context.request)) {
    co_return finished(QStringLiteral("Run the cart request directly in Assistant so the exact product and "
                                      "website sign-in can be verified."),
                       false);
  }
  if (!client) throw foundation::StateError(QStringLiteral("The agent AI connection is unavailable."));
  // Fetches the tab afresh on each call, so a redirect's new address is picked up, and throws if
  // the task's tab is closed or no longer the active one.
  const auto taskTab = [this]() -> BrowserTab {
    const TabManagerState tabs = host_.tabs();
    const std::optional<BrowserTab> tab = taskTabId_ ? findTab(*taskTabId_) : std::nullopt;
    if (!tab || tabs.activeTabId != tab->tabId) throw foundation::StateError(kTabChanged);
    return *tab;
  };
  BrowserTab tab = taskTab();
  // A research run reads nothing of a page it may not read, not even whether it has loaded: the page a
  // link, a redirect or a script led it to is checked as its start page was, before and after its load.
  co_await requireResearchPage(s, tab.url);
  tab = taskTab();
  const bool web = isWeb(tab.url);
  bool unavailable = false;
  if (web) {
    try {
      co_await waitForAgentPage(tab.tabId);
    } catch (const agent::AgentPageLoadUnavailable&) {
      // A page that fails to load does not end the step: planning goes on from a placeholder, so
      // that another source can be chosen.
      unavailable = true;
    }
    if (!alive) throw foundation::StateError(kStopped);
  }
  tab = taskTab();
  guard();
  co_await requireResearchPage(s, tab.url);
  tab = taskTab();

  // Set before the page is observed, because the page receives it now and verifyObservation
  // presents the same value later. It also outdates permission prompts that were opened for the
  // previous observation.
  observationNonce_ = nonceFor(*services_.clock, s);
  // False for a tab without a web address as well as for a failed load; neither has content that
  // could be cited or verified.
  const bool observed = web && !unavailable;
  foundation::Json observation;
  if (observed) {
    const std::optional<QString> raw =
        co_await host_.evaluateJsOnTab(tab.tabId, agent::AgentPage::observe(observationNonce_));
    observation = agent::AgentPage::decodeResult(raw);
    guard();
    if (!observation.is_object())
      throw foundation::StateError(QStringLiteral("The page could not be observed."));
    // The page may have moved on since its address was checked; what it says it is counts.
    co_await requireResearchPage(s, textField(observation, "url").value_or(QString()));
  } else {
    observation = placeholderObservation(tab.url, unavailable);
  }
  // The address reported by the page wins over the tab's, which serves only when the observation
  // has none.
  observedUrl_ = textField(observation, "url").value_or(tab.url);

  const QList<foundation::Json> elements = elementsOf(observation);
  QMap<QString, foundation::Json> observedElements;
  QStringList elementUrls;
  for (const foundation::Json& element : elements) {
    observedElements.insert(idOf(element), element);
    if (const std::optional<QString> url = textField(element, "url")) {
      // Links add to the addresses allowed by earlier steps, whereas observedElements_ is replaced
      // with each observation, as its ids describe this page only.
      allowedUrls_.insert(*url);
      elementUrls.append(*url);
    }
  }
  observedElements_ = observedElements;
  services_.agent->navigationEvidence().remember(elementUrls);
  if (isWeb(observedUrl_)) allowedUrls_.insert(observedUrl_);

  // Declared apart from the condition: g++ 12 destroys a coroutine's condition variable twice.
  const std::optional<agent::AgentDecision> local =
      researchOnly_ ? std::nullopt : localCommandDecision(context, tab);
  // Taken before other tabs are read or anything is sent to the planner. Research runs skip the
  // shortcut, so their steps all go through the planner.
  if (local) co_return *local;

  pageEvidence_.remember(observation);
  observation["host"] = co_await host_.hostObservation(tab);
  guard();

  QSet<QString> observedIds;
  for (const QString& id : observedElements.keys()) observedIds.insert(id);
  // Collects, in order, the current page, its links, addresses written in the request and those
  // remembered from navigation. The decoder later receives this list together with the reply.
  QStringList destinations{observedUrl_};
  for (const QString& url : elementUrls) appendUnique(destinations, url);
  // Stops at white space, angle brackets and parentheses, so an address written in parentheses is
  // taken without the closing one.
  static const foundation::Regex address(QStringLiteral("https?://[^\\s<>()]+"), u"g");
  for (const foundation::RegexMatch& match : address.matchAll(context.request)) {
    if (isWeb(match.captured())) appendUnique(destinations, match.captured());
  }
  for (const QString& url : services_.agent->navigationEvidence().urls()) appendUnique(destinations, url);

  // Also extends destinations, which is passed by reference, with the addresses of the tabs it
  // reads.
  QList<foundation::Json> pages = co_await readContextPages(s, tab, destinations);
  if (!alive) throw foundation::StateError(kStopped);
  // Pages remembered from earlier steps fill the places that the selected tabs left free. The
  // current page is left out because the observation already carries it.
  for (const foundation::Json& record : pageEvidence_.excluding(observedUrl_)) {
    if (pages.size() >= kContextPageLimit) break;
    const QString url = textField(record, "url").value_or(QString());
    const bool known = std::any_of(pages.cbegin(), pages.cend(), [&url](const foundation::Json& page) {
      return textField(page, "url") == url;
    });
    if (known) continue;
    pages.append(record);
    appendUnique(destinations, url);
  }

  QStringList sourceUrls;
  // Sources are pages whose content was read, a narrower list than destinations: a link on the
  // page may be visited but not cited, and a page that failed to load is not added here.
  if (observed && isWeb(observedUrl_)) sourceUrls.append(observedUrl_);
  for (const foundation::Json& page : pages) {
    const QString url = textField(page, "url").value_or(QString());
    if (isWeb(url)) appendUnique(sourceUrls, url);
  }
  services_.chat->rememberSources(observation, pages, sourceUrls);
  const foundation::Json body =
      agent::AgentPlannerProtocol::cloudContext(destinations, observation, sourceUrls, pages, context);

  guard();
  const QString reply = co_await requestPlan(s, body, client, context, sourceUrls);
  if (!alive) throw foundation::StateError(kStopped);
  // Publishes the full reply once more, since the interval between previews may have held back its
  // last pieces.
  services_.chat->publishAnswerPreview(context, reply, sourceUrls);

  // Must come before decoding is acted on: element ids in the reply refer to the observed page and
  // could mean something else after a change.
  co_await verifyObservation(s, observed, tab.tabId, tab.url);
  if (!alive) throw foundation::StateError(kStopped);

  agent::AgentDecision decision =
      agent::AgentPlannerProtocol::decode(reply, destinations, observedIds, sourceUrls,
                                          agent::AgentPlannerProtocol::readPagesFor(context.actions));
  host_.validateCartCompletion(decision);
  // Without page content only actions that lead elsewhere are accepted. A decision that has no
  // action, such as an honest finish, passes as well.
  if (unavailable && decision.action && decision.action->type != AgentActionType::search &&
      decision.action->type != AgentActionType::navigate &&
      decision.action->type != AgentActionType::openTab) {
    throw agent::AgentPlanValidationException(
        QStringLiteral("The current page has no verified content or controls."),
        QStringLiteral("page_unavailable"),
        QStringLiteral("Choose search or navigate/openTab to an already allowed URL, or finish honestly from "
                       "previously observed sources. No rejected action was executed."));
  }
  if (observed && decision.userInput && decision.userInput->kind == AgentUserInputKind::clarification) {
    // The reply box tells the user when the page has fields of its own where a secret may belong.
    const std::optional<QString> found =
        co_await host_.evaluateJsOnTab(tab.tabId, agent::AgentPage::findSecretFields());
    guard();
    const foundation::Json listed = agent::AgentPage::decodeResult(found);
    decision.userInput->page = agent::SecretField::secretsOf(listed);
    decision.userInput->secretFields = agent::SecretField::allOf(listed);
  }
  // A claimed success is not enough for a playback request. If the observation does not say that a
  // video is playing, the planner's summary is replaced and the task ends as unsuccessful.
  if (decision.summary && decision.success && !decision.action && wantsPlayback(context.request) &&
      !isTrueField(observation, "videoPlaying")) {
    co_return finished(kPlaybackUnverified, false);
  }
  // Overrides the planner's own verdict: a finish marked successful turns unsuccessful if a new
  // watch failed its first check, and the failure text joins the summary.
  if (decision.summary && !decision.action) {
    const QStringList failed = failedWatchChecks(context);
    if (!failed.isEmpty()) {
      decision.success = false;
      decision.summary = withFailedChecks(*decision.summary, failed);
    }
  }
  co_return decision;
}

// Serves both ends of a recognized command. With no actions yet it returns the command itself; on
// the next call an action exists, and its result becomes the final summary. Null means that the
// planner has to decide.
std::optional<agent::AgentDecision> BrowserAgentRuntime::localCommandDecision(
    const agent::AgentPlanningContext& context, const BrowserTab& taskTab) const {
  const std::optional<AgentAction> command =
      agent::AgentCommandRouter::recognize(context.request, taskTab.title, taskTab.url);
  if (!command) return std::nullopt;
  if (context.actions.isEmpty()) {
    agent::AgentDecision decision;
    decision.action = *command;
    return decision;
  }
  QString summary =
      context.results.isEmpty() ? QStringLiteral("Browser action completed.") : context.results.last();
  const qsizetype prefix = summary.indexOf(QLatin1String("Completed: "));
  // Removes the 11 characters of "Completed: " at their first occurrence, which need not be the
  // start; text before them stays.
  if (prefix >= 0) summary.remove(prefix, 11);
  const AgentAction& lastAction = context.actions.last();
  bool success = lastAction.status == AgentActionStatus::completed;
  // The action counts as completed once the download has started, so the result text is what shows
  // that the file is not there yet.
  if (lastAction.type == AgentActionType::download &&
      summary.contains(QLatin1String("completion is pending"))) {
    success = false;
  }
  const QStringList failed = failedWatchChecks(context);
  if (!failed.isEmpty()) {
    success = false;
    summary = withFailedChecks(summary, failed);
  }
  if (lastAction.type == AgentActionType::runWorkflow) {
    // The run itself may end paused or waiting for the user: only a completed workflow is a success.
    const services::AutomationRef<services::AutomationWorkflow> workflow =
        services_.automation
            ? services_.automation->findWorkflowByName(lastAction.argument(QStringLiteral("name")))
            : nullptr;
    // Without an automation store, or when no workflow has that name, the pointer is null and the
    // command ends as unsuccessful.
    success = success && workflow && workflow->status == services::AutomationStatus::complete;
  }
  return finished(summary, success);
}

// Reads tabs that the user selected as context, up to the page limit. Returns no pages, and leaves
// destinations untouched, for research runs or when sharing is off.
QCoro::Task<QList<foundation::Json>> BrowserAgentRuntime::readContextPages(quint64 s, BrowserTab taskTab,
                                                                           QStringList& destinations) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  QList<foundation::Json> pages;
  // With browsing-context sharing off the planner hears of no other tab, not even its address.
  if (researchOnly_ || !services_.privacy().shareBrowsingContext) co_return pages;
  const TabManagerState tabs = host_.tabs();
  // The choice is finished before the first wait and holds copies, so tabs opened, closed or
  // reordered during the reading do not disturb the loop below.
  QList<BrowserTab> chosen;
  for (const BrowserTab& tab : tabs.tabs) {
    if (chosen.size() == kContextPageLimit) break;
    // The task's tab is skipped because it is already the main observation, and the host may rule
    // out others.
    if (tab.tabId == taskTab.tabId || !host_.canShareAiTab(taskTab, tab)) continue;
    if (tabs.contextSelectedTabIds.contains(tab.tabId)) chosen.append(tab);
  }
  for (const BrowserTab& tab : chosen) {
    const std::optional<QString> text = co_await host_.extractPageText(tab);
    if (!alive) throw foundation::StateError(kStopped);
    checkSession(s);
    if (!isWeb(tab.url)) continue;
    // Comes before the text check on purpose: a tab with no readable text still offers its address
    // as a destination, though not as a page.
    appendUnique(destinations, tab.url);
    allowedUrls_.insert(tab.url);
    if (!text || text->trimmed().isEmpty()) continue;
    pages.append(foundation::Json{{"url", foundation::jsonString(tab.url)},
                                  {"title", foundation::jsonString(tab.title)},
                                  {"text", foundation::jsonString(text->left(kPageTextLimit))}});
  }
  co_return pages;
}

}  // namespace varnel::browser
