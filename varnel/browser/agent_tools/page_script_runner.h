#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/json.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

namespace varnel::browser {

class AgentToolHost;

// Runs an agent page script in the task tab and turns its answer into the result object or the failure
// the agent understands: a sign-in wait, a fresh observation, or the script's own sentence.
//
// An asynchronous script runs as a promise in the page: it is started under a token whose result slot
// lives in the page, then polled every 100 ms until it settles or 32 s have passed (longer than the
// longest element wait the planner may ask for). A slot nobody will read again is deleted, so a late
// answer is dropped in the page.
class PageScriptRunner {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{100};
  static constexpr std::chrono::milliseconds kDeadline{32000};

  explicit PageScriptRunner(AgentToolHost& host, foundation::async::TimerSource* timers = nullptr,
                            const foundation::Clock* clock = nullptr);

  // The answer object when it reports success. Raises "The task tab is unavailable.", the session
  // check's sentences, AgentSiteLoginRequired, AgentElementUnavailable, the script's "error", "The page
  // operation could not be verified." or "The page returned no result.".
  QCoro::Task<foundation::Json> run(QString script, bool asynchronous = false);

 private:
  QCoro::Task<foundation::Json> runAsync(QString tabId, quint64 session, QString script);
  static foundation::Json interpret(const foundation::Json& answer);

  AgentToolHost& host_;
  foundation::async::TimerSource& timers_;
  const foundation::Clock& clock_;
  foundation::async::LifetimeGuard lifetime_;
};

}  // namespace varnel::browser
