/*
 * Carries out the agent's tab and page commands. Tab commands work on the tab manager's state and
 * stay within the task tab's kind, private or regular, or ask the host whether a tab may be
 * shared. Page commands build a script from the host's current observation nonce and address, run
 * it through the runner and turn the answer's message into the result, so they need a page
 * observed beforehand. Reading aloud and translating pass the work to the speech service or the AI
 * conversation, and report that it started or where to find it.
 */
#include "varnel/browser/agent_tools/tab_tools.h"

#include "foundation/async/sleep.h"
#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "foundation/url.h"
#include "varnel/agent/agent_page.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/script_value_text.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/tts_service.h"

#include <QHash>
#include <QSet>

namespace varnel::browser {

namespace {

using foundation::Json;

// How long readAloud waits for an early speech failure before it reports success.
constexpr std::chrono::milliseconds kSpeechErrorCheck{300};

// The answer's "message" as text, or `fallback` when it has none.
QString messageOf(const Json& answer, const QString& fallback) {
  const auto message = answer.find("message");
  if (message == answer.end() || message->is_null()) return fallback;
  return scriptValueText(*message);
}

// Returns copies, so callers can close or regroup tabs while looping without disturbing the list
// they walk.
QList<BrowserTab> tabsOfPrivacy(const TabManagerState& state, bool isPrivate) {
  QList<BrowserTab> tabs;
  for (const BrowserTab& tab : state.tabs) {
    if (tab.isPrivate == isPrivate) tabs.append(tab);
  }
  return tabs;
}

}  // namespace

// Only the exact strategy "duplicates" closes tabs; a missing or different value groups them by
// website, which closes nothing.
QCoro::Task<QString> TabTools::organizeTabs(AgentToolCall call) {
  if (call.optional(QStringLiteral("strategy")) == QStringLiteral("duplicates")) {
    co_return co_await closeDuplicates(std::move(call));
  }
  co_return groupByHost(call);
}

// Keeps the first tab seen at each address and closes later ones. Addresses are compared as exact
// strings, so two that differ only in a fragment both stay.
QCoro::Task<QString> TabTools::closeDuplicates(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const TabManagerPtr tabs = context_.container.read(tabManagerProvider);
  // Starting with the task tab's address makes the task tab the copy that survives, even when
  // another copy comes earlier in the list. With the task tab at A and others at A, B and B, the
  // first A and the second B are closed, giving a count of 2.
  QSet<QString> seen{call.tab.url};
  int closed = 0;
  const QList<BrowserTab> considered = tabsOfPrivacy(tabs->state(), call.tab.isPrivate);
  for (const BrowserTab& tab : considered) {
    // These tabs are skipped before their address is recorded, so a pinned tab neither gets closed
    // nor makes an unpinned copy count as a duplicate.
    if (tab.tabId == call.tab.tabId || tab.isPinned || !NavigationPolicy::webUri(tab.url)) continue;
    if (!seen.contains(tab.url)) {
      seen.insert(tab.url);
      continue;
    }
    co_await tabs->closeTab(tab.tabId);
    // Closing suspends, so the token is checked before context_ is used again to drop the closed
    // tab's view.
    AgentToolErrors::ensureAlive(alive);
    context_.host.disposeView(tab.tabId);
    ++closed;
  }
  co_return QStringLiteral("Closed %1 duplicate tabs.").arg(closed);
}

// Makes one group per host among tabs of the task tab's privacy and moves each tab with a web
// address into it. The map lives for this call only, so groups left by an earlier run are not
// looked up. Three tabs on two hosts give two groups.
QString TabTools::groupByHost(const AgentToolCall& call) {
  const TabManagerPtr tabs = context_.container.read(tabManagerProvider);
  QHash<QString, QString> groupOfHost;
  for (const BrowserTab& tab : tabsOfPrivacy(tabs->state(), call.tab.isPrivate)) {
    const std::optional<QUrl> url = NavigationPolicy::webUri(tab.url);
    if (!url) continue;
    const QString host = foundation::shownHost(*url);
    if (!groupOfHost.contains(host)) {
      tabs->createGroup(host);
      // The new group's id is read back as the last one in the state, so this must directly follow
      // createGroup and relies on new groups being added at the end.
      groupOfHost.insert(host, tabs->state().groups.last().id);
    }
    tabs->assignTabToGroup(tab.tabId, groupOfHost.value(host));
  }
  return QStringLiteral("Organized tabs into %1 website groups.").arg(groupOfHost.size());
}

// Without an "amount" it asks for 700. An "elementId" is optional and is passed to the script as
// given.
QCoro::Task<QString> TabTools::scroll(AgentToolCall call) {
  const QString direction = call.need(QStringLiteral("direction"));
  const int amount = call.integer(QStringLiteral("amount"), 700);
  const QString script =
      agent::AgentPage::scroll(amount, direction, call.optional(QStringLiteral("elementId")),
                               context_.host.observationNonce(), context_.host.observedUrl());
  const Json answer = co_await context_.runner.run(script);
  co_return messageOf(answer, QStringLiteral("Scroll position verified."));
}

// Waits 5000 ms unless the call gives its own timeout; the waiting is left to the page script, not
// to a loop here.
QCoro::Task<QString> TabTools::waitForElement(AgentToolCall call) {
  const QString elementId = call.need(QStringLiteral("elementId"));
  const int timeoutMs = call.integer(QStringLiteral("timeoutMs"), 5000);
  const QString script = agent::AgentPage::waitForElement(elementId, context_.host.observationNonce(),
                                                          timeoutMs, context_.host.observedUrl());
  const Json answer = co_await context_.runner.run(script, true);
  co_return messageOf(answer, QStringLiteral("The observed element is ready."));
}

QCoro::Task<QString> TabTools::back(AgentToolCall call) {
  // Both conditions are needed: going back acts on the tab's live view, and canGoBack says there
  // is an earlier page to reach.
  if (!context_.host.hasLiveView(call.tab.tabId) || !call.tab.canGoBack) {
    throw foundation::StateError(QStringLiteral("No previous page is available."));
  }
  const QString tabId = call.tab.tabId;
  context_.host.goBack(tabId);
  // Waiting here means success is reported only after the host has finished waiting for the page,
  // not as soon as the move is requested.
  co_await context_.host.waitForAgentPage(tabId);
  co_return QStringLiteral("Returned to the previous page.");
}

QString TabTools::switchTab(const AgentToolCall& call) {
  const QString tabId = call.need(QStringLiteral("tabId"));
  const TabManagerPtr tabs = context_.container.read(tabManagerProvider);
  for (const BrowserTab& tab : tabs->state().tabs) {
    if (tab.tabId != tabId) continue;
    // A tab that may not be shared ends the search with the same error as an unknown id, so the
    // answer does not reveal that such a tab exists.
    if (!context_.host.canShareAiTab(call.tab, tab)) break;
    // The task tab moves together with the visible tab; otherwise later tools would go on working
    // in the tab just left.
    context_.host.setAgentTaskTabId(tab.tabId);
    tabs->switchTab(tab.tabId);
    return QStringLiteral("Switched to ") + tab.title + QLatin1Char('.');
  }
  throw foundation::StateError(QStringLiteral("Select an available tab in this browsing session."));
}

QCoro::Task<QString> TabTools::selectOption(AgentToolCall call) {
  const QString elementId = call.need(QStringLiteral("elementId"));
  const QString value = call.need(QStringLiteral("value"));
  const QString script =
      agent::AgentPage::act(elementId, context_.host.observationNonce(), context_.host.observedUrl(), value);
  const Json answer = co_await context_.runner.run(script);
  // There is no fallback sentence here, so an answer without a message gives an empty result
  // instead of claiming that the field was set.
  co_return messageOf(answer, QString());
}

QCoro::Task<QString> TabTools::mediaControl(AgentToolCall call) {
  const QString operation = call.need(QStringLiteral("operation"));
  const QString script = agent::AgentPage::mediaControl(
      call.optional(QStringLiteral("elementId")), context_.host.observationNonce(), operation,
      context_.host.observedUrl(), call.optional(QStringLiteral("value")));
  const Json answer = co_await context_.runner.run(script, true);
  co_return messageOf(answer, QString());
}

// "stop" and "pause" both stop the speech service, and no position is kept. Any other operation,
// "resume" included, reads the page text afresh and starts from its beginning.
QCoro::Task<QString> TabTools::readAloud(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const std::shared_ptr<services::TtsService> speech = context_.container.read(services::ttsServiceProvider);
  const QString operation = call.optional(QStringLiteral("operation")).value_or(QStringLiteral("start"));
  if (operation == u"stop" || operation == u"pause") {
    co_await speech->stop();
    co_return operation == u"pause" ? QStringLiteral("Reading paused. Resume restarts the page reading.")
                                    : QStringLiteral("Reading stopped.");
  }
  const QString script =
      agent::AgentPage::readText(context_.host.observationNonce(), context_.host.observedUrl());
  const Json answer = co_await context_.runner.run(script);
  AgentToolErrors::ensureAlive(alive);
  const auto found = answer.find("text");
  const QString text = found == answer.end() || found->is_null() ? QString() : scriptValueText(*found);
  // Covers an answer with no text, a null text and one of whitespace only, before consent is asked
  // for or speech is touched.
  if (text.trimmed().isEmpty())
    throw foundation::StateError(QStringLiteral("The page has no readable text."));
  // A device voice needs no consent; any other voice sends the page text out, so the user is asked
  // before speak is called.
  if (!speech->state().settings.usesDeviceVoice()) {
    const bool consented = co_await context_.host.ensureAiConsent(security::AiTransferKind::agent);
    AgentToolErrors::ensureAlive(alive);
    if (!consented) throw foundation::StateError(QStringLiteral("Cloud page reading was cancelled."));
  }
  const QString messageId = QStringLiteral("page_") + call.tab.tabId;
  // Speaking the id already being read would only stop it: stop first, so the page is read anew.
  if (speech->state().speaking && speech->state().speakingMessageId == messageId) {
    co_await speech->stop();
    AgentToolErrors::ensureAlive(alive);
  }
  // Spawned rather than awaited, so the tool can return while the reading goes on. The short sleep
  // lets an immediate failure reach lastError; a later one is not part of this result.
  foundation::spawn(speech->speak(text, messageId), QStringLiteral("Agent page reading"));
  co_await foundation::async::sleep(kSpeechErrorCheck, context_.timers);
  AgentToolErrors::ensureAlive(alive);
  if (const std::optional<QString> error = speech->state().lastError) throw foundation::StateError(*error);
  co_return QStringLiteral("Page reading started. Use stop reading to stop playback.");
}

// Translates by asking a question in the task tab's AI conversation. The translation stays there
// and the tool returns only a pointer to it. Both privacy settings must be on, and the host must
// allow AI for the tab, before anything is asked.
QCoro::Task<QString> TabTools::translatePage(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  const PrivacySettings privacy = context_.container.read(app::privacySettingsProvider)->state();
  if (!privacy.cloudAiEnabled || !privacy.sharePageContext) {
    throw foundation::StateError(QStringLiteral("Enable AI and page context to translate the page."));
  }
  const BrowserTab tab = call.tab;
  const bool allowed = co_await context_.host.allowPrivateAi(tab);
  AgentToolErrors::ensureAlive(alive);
  if (!allowed) throw foundation::StateError(QStringLiteral("Page translation was cancelled."));
  const QString language = call.need(QStringLiteral("language"));
  const QString question =
      QStringLiteral("Translate the visible text of this page into ") + language + QLatin1Char('.');
  co_await context_.host.askAi(question, tab.tabId, false);
  AgentToolErrors::ensureAlive(alive);
  // askAi returns no outcome of its own here, so a failed request is found by reading the
  // conversation's error afterwards.
  const TabAiState conversation = context_.container.read(app::tabAiProvider)->stateFor(call.tab.tabId);
  if (conversation.error) throw foundation::StateError(*conversation.error);
  co_return QStringLiteral("Page translation is available in the AI conversation.");
}

}  // namespace varnel::browser
