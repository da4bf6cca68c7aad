#pragma once

#include "foundation/async/timer_source.h"
#include "varnel/services/automation_runner_types.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel_core/agent_state.h"
#include "varnel_core/browser_tab.h"
#include "varnel_core/privacy_settings.h"

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::browser {

// What a scheduled research run needs of the browser page: its tabs, the app's agent and the switches
// that allow the agent to read pages. The browser page implements it; tests fake it.
class ResearchRunHost {
 public:
  virtual ~ResearchRunHost() = default;

  // False once the browser page is gone.
  virtual bool mounted() const = 0;
  virtual PrivacySettings privacy() const = 0;
  virtual AgentState agent() const = 0;
  // Whether the page assistant is answering.
  virtual bool aiBusy() const = 0;
  virtual std::optional<BrowserTab> activeTab() const = 0;
  virtual bool hasLiveView(const QString& tabId) const = 0;
  // The results address of the user's selected search engine for `query`.
  virtual QString searchAddress(const QString& query) const = 0;
  // The addresses `host` resolves to (an address literal resolves to itself); none when it does not
  // resolve.
  virtual QCoro::Task<QList<QHostAddress>> addressesOf(QString host) = 0;
  // Opens a regular tab, which becomes the active one, and gives its id. Until endResearchTabs the
  // tab, and every tab the research opens, goes to no address written as this machine or the user's own
  // network, whether a page links or redirects there.
  virtual QCoro::Task<QString> createResearchTab(QString url, QString title) = 0;
  // The script's value as JSON text, or nothing without a live page.
  virtual QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) = 0;
  // Starts the agent on `request` in research-only mode; the new task's id, or nothing when it did not
  // start.
  virtual QCoro::Task<std::optional<QString>> startResearchAgent(QString request) = 0;
  virtual void stopAgentTask() = 0;
  virtual void clearResearchOnly() = 0;
  // The run ended: its tabs may go to any address again.
  virtual void endResearchTabs() = 0;
};

// Carries out one claimed research task in the open browser: opens the start page (the task's own, which
// must be on the public internet, or the search for its request) in a new tab, waits until it is usable,
// runs the agent on the request in research-only mode and gives back its answer with the addresses it cites.
// Gives up with "Scheduled research was stopped or changed." as soon as `isCurrent` says the claim is gone;
// once the agent has started, every way out stops the research task and leaves research-only mode, and
// once its tab is open, every way out ends its tabs' hold to the public web. The tab stays open.
class ScheduledResearchRun {
 public:
  static constexpr std::chrono::seconds kPageLoad{30};
  static constexpr std::chrono::seconds kAgentRun{600};
  static constexpr std::chrono::milliseconds kPoll{200};

  static QCoro::Task<services::AutomationResearchResult> run(
      std::shared_ptr<ResearchRunHost> host, services::AutomationRef<services::AutomationResearchTask> task,
      std::function<bool()> isCurrent, foundation::async::TimerSource& timers);
};

}  // namespace varnel::browser
