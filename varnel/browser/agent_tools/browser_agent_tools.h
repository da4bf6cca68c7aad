#pragma once

#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/provider_container.h"
#include "varnel/agent/agent_decision.h"
#include "varnel_core/agent_action.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace varnel::browser {

struct AgentAutomationServices;
class AgentToolHost;
struct AgentToolCall;
class AutomationTools;
class CartChecks;
struct AgentToolContext;
class CaptureTools;
class CartTools;
class DownloadTools;
class FormTools;
class ReportTools;
class TabTools;
class WorkflowSteps;

// The browsing agent's tools beyond the basic page actions: the browser page hands every approved
// action from organizeTabs to assessPage here, with a snapshot of the task tab, and gets one result
// text back or a failure carrying the user's sentence. Tools in a private tab see and make only private
// things; those that keep or read saved work refuse a private tab first. The tools keep nothing between
// actions except what the task owns: the task tab, the cart attempt, downloads and files.
class BrowserAgentTools {
 public:
  // Timers and clock of the tools' waits; the process's by default.
  BrowserAgentTools(AgentToolHost& host, foundation::ProviderContainer& container,
                    foundation::async::TimerSource* timers = nullptr,
                    const foundation::Clock* clock = nullptr);
  ~BrowserAgentTools();
  BrowserAgentTools(const BrowserAgentTools&) = delete;
  BrowserAgentTools& operator=(const BrowserAgentTools&) = delete;

  // Raises "This browser tool has no execution path." for the basic page actions and workspaceCommand.
  QCoro::Task<QString> executeBrowserTool(AgentAction action, BrowserTab tab);
  // What the browser adds under "host" to each page observation the planner sees.
  QCoro::Task<foundation::Json> agentHostObservation(BrowserTab tab);
  // Raises AgentPlanValidationException for a planner decision the cart rules refuse.
  void validateCartCompletion(const agent::AgentDecision& decision) const;
  // The runners and tabs the automation tools work through; until then they are not available.
  void setAutomation(AgentAutomationServices automation);

 private:
  QCoro::Task<QString> run(AgentToolHost& host, AgentAction action, BrowserTab tab);
  QCoro::Task<QString> findHistory(AgentToolCall call);

  std::unique_ptr<AgentToolContext> context_;
  std::unique_ptr<TabTools> tabs_;
  std::unique_ptr<CartTools> cart_;
  std::unique_ptr<DownloadTools> downloads_;
  std::unique_ptr<CaptureTools> capture_;
  std::unique_ptr<ReportTools> reports_;
  std::unique_ptr<FormTools> forms_;
  std::unique_ptr<AutomationTools> automation_;
  std::unique_ptr<WorkflowSteps> workflowSteps_;
};

}  // namespace varnel::browser
