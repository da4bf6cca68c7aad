#pragma once

#include "foundation/errors.h"
#include "varnel/browser/agent_tools/agent_tool_call.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/services/browser_automation_runner.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace varnel::browser {

struct AgentToolContext;
class HandoffHost;
class WorkflowStepHost;

// What the automation tools work through besides the store: the browser page's two runners, its tabs
// for hand-offs, and what a saved workflow's steps need of it (or an executor of one step in its place).
struct AgentAutomationServices {
  std::shared_ptr<services::BrowserAutomationRunner> background;
  std::shared_ptr<services::BrowserAutomationRunner> workflows;
  std::shared_ptr<HandoffHost> handoffs;
  std::shared_ptr<WorkflowStepHost> steps;
  services::BrowserAutomationRunner::StepExecutor executeStep;
};

// The agent's tools that save work for later: reminders, scheduled research, page watches, saved
// workflows and tab hand-offs, all kept in the automation store and carried out by the runners while
// the browser is open. Every one refuses a private task tab before anything else.
class AutomationTools {
 public:
  // In what createWatch answers, before what went wrong, when the new watch's first check failed: the
  // watch is saved, but what it was to read was not read.
  static inline const QString kFirstCheckFailed = QStringLiteral("First check failed. ");
  // How what createWatch answers starts, and the note that ends it.
  static inline const QString kWatchSaved = QStringLiteral("Scheduled check saved for ");
  static inline const QString kChecksRunNote = QStringLiteral(" Checks run while Varnel is open and active.");

  explicit AutomationTools(AgentToolContext& context) : context_(context) {}

  void setServices(AgentAutomationServices services) { services_ = std::move(services); }

  QCoro::Task<QString> createReminder(AgentToolCall call);
  QCoro::Task<QString> scheduleResearch(AgentToolCall call);
  QCoro::Task<QString> createWatch(AgentToolCall call);
  QCoro::Task<QString> checkWatches(AgentToolCall call);
  QCoro::Task<QString> listAutomations(AgentToolCall call);
  QCoro::Task<QString> saveWorkflow(AgentToolCall call);
  QCoro::Task<QString> runWorkflow(AgentToolCall call);
  QCoro::Task<QString> saveHandoff(AgentToolCall call);
  QCoro::Task<QString> openHandoff(AgentToolCall call);

  // Where research saved from `call` starts: the page it names, else the task tab's web page; none when
  // it starts with a web search for its request.
  static std::optional<QString> researchStartPage(const AgentToolCall& call);

 private:
  // The service; raises "This browser tool is not available yet." until the page gave it.
  template <typename T>
  static const std::shared_ptr<T>& ready(const std::shared_ptr<T>& service) {
    if (!service) throw foundation::UnsupportedError(AgentToolErrors::kNotAvailable);
    return service;
  }
  // The due time of `when`, refusing a time that is not after now with `refusal`.
  foundation::Time futureTime(const AgentToolCall& call, const char* refusal) const;
  // "Wed, Dec 16 at 7:46 AM": the due time as the user's locale writes it, in the user's zone.
  QString localText(const foundation::Time& time) const;
  // The task tab's address when it shows a web page.
  static std::optional<QString> webAddress(const BrowserTab& tab);

  AgentToolContext& context_;
  AgentAutomationServices services_;
  // 1 while a workflow runs: a step may not start another one.
  int workflowDepth_ = 0;
};

}  // namespace varnel::browser
