/*
 * Runs scripts in the agent's task tab and turns their JSON answers into a result or an exception.
 * A plain script is evaluated once; an asynchronous one is started under a token, polled, and
 * cancelled when it fails or runs out of time. The session number is taken at the start and
 * checked around the evaluation, so an answer for an ended task is not passed on. Both paths end
 * in the same reading of the answer.
 */
#include "varnel/browser/agent_tools/page_script_runner.h"

#include "foundation/async/sleep.h"
#include "foundation/errors.h"
#include "varnel/agent/agent_conditions.h"
#include "varnel/agent/agent_page.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/script_value_text.h"
#include "varnel/security/privacy_redactor.h"

#include <exception>

namespace varnel::browser {

namespace {

using foundation::Json;

bool stillPending(const Json& answer) { return answer.is_object() && scriptFlag(answer, "pending"); }

}  // namespace

// Null selects the current timer source or clock. Only references are kept, so the host and
// whichever objects are used must outlive the runner.
PageScriptRunner::PageScriptRunner(AgentToolHost& host, foundation::async::TimerSource* timers,
                                   const foundation::Clock* clock)
    : host_(host),
      timers_(timers ? *timers : foundation::async::currentTimerSource()),
      clock_(clock ? *clock : foundation::currentClock()) {}

QCoro::Task<Json> PageScriptRunner::run(QString script, bool asynchronous) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const std::optional<QString> taskTab = host_.agentTaskTabId();
  if (!taskTab) throw foundation::StateError(QStringLiteral("The task tab is unavailable."));
  const QString tabId = *taskTab;
  const quint64 session = host_.agentSession();
  host_.checkAgentSession(session);
  Json answer;
  if (asynchronous) {
    answer = co_await runAsync(tabId, session, std::move(script));
  } else {
    const std::optional<QString> text = co_await host_.evaluateJsOnTab(tabId, std::move(script));
    AgentToolErrors::ensureAlive(alive);
    answer = agent::AgentPage::decodeResult(text);
  }
  host_.checkAgentSession(session);
  co_return interpret(answer);
}

// Every script is named before its co_await: g++ 12 mishandles temporaries built inside one.
QCoro::Task<Json> PageScriptRunner::runAsync(QString tabId, quint64 session, QString script) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  // Unique within the page for this run: the time in microseconds and the session.
  const QString token = QStringLiteral("%1-%2").arg(clock_.now().microsecondsSinceEpoch()).arg(session);
  const QString start = agent::AgentPage::startAsync(token, script);
  const QString poll = agent::AgentPage::pollAsync(token);
  const QString cancel = agent::AgentPage::cancelAsync(token);
  co_await host_.evaluateJsOnTab(tabId, start);
  AgentToolErrors::ensureAlive(alive);
  // The time starts after the start script has been evaluated, so a slow start does not use up the
  // script's 32 seconds.
  const foundation::Time deadline = clock_.now() + kDeadline;
  Json answer;
  std::exception_ptr failure;
  try {
    while (true) {
      host_.checkAgentSession(session);
      const std::optional<QString> text = co_await host_.evaluateJsOnTab(tabId, poll);
      AgentToolErrors::ensureAlive(alive);
      answer = agent::AgentPage::decodeResult(text);
      // An answer that is not an object counts as not settled, so polling goes on as it does for a
      // pending one.
      if (answer.is_object() && !stillPending(answer)) break;
      co_await foundation::async::sleep(kPollInterval, timers_);
      AgentToolErrors::ensureAlive(alive);
      // Tested after the sleep, so at least one poll takes place. At 100 ms a round there are at
      // most about 320 polls, and the last answer is kept for the code below.
      if (clock_.now() >= deadline) break;
    }
  } catch (...) {
    // Kept for later because C++ does not allow co_await inside a catch handler, and the cancel
    // script has to be awaited.
    failure = std::current_exception();
  }
  if (failure) {
    // The slot is the page's: leave it alone when the page itself is gone.
    if (alive) co_await host_.evaluateJsOnTab(tabId, cancel);
    std::rethrow_exception(failure);
  }
  if (stillPending(answer) || !answer.is_object()) {
    co_await host_.evaluateJsOnTab(tabId, cancel);
    AgentToolErrors::ensureAlive(alive);
  }
  co_return answer;
}

// The order decides when flags are combined: a sign-in wait wins over a stale element, and both
// win over success. An answer left pending at the deadline normally falls through to the last
// sentence.
Json PageScriptRunner::interpret(const Json& answer) {
  if (!answer.is_object()) throw foundation::StateError(QStringLiteral("The page returned no result."));
  if (scriptFlag(answer, "loginRequired")) {
    std::optional<QString> site;
    const auto url = answer.find("url");
    if (url != answer.end() && !url->is_null()) {
      const QString redacted = security::PrivacyRedactor::url(scriptValueText(*url));
      // The address is passed on only in redacted form, and only if it is still a web address
      // after redaction; otherwise the exception carries no site.
      if (NavigationPolicy::webUri(redacted)) site = redacted;
    }
    throw agent::AgentSiteLoginRequired(site);
  }
  if (scriptFlag(answer, "stale")) throw agent::AgentElementUnavailable();
  if (scriptFlag(answer, "success")) return answer;
  const auto error = answer.find("error");
  if (error != answer.end() && !error->is_null()) throw foundation::StateError(scriptValueText(*error));
  throw foundation::StateError(QStringLiteral("The page operation could not be verified."));
}

}  // namespace varnel::browser
