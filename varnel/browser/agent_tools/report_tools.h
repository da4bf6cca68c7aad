#pragma once

#include "varnel/browser/agent_tools/agent_tool_call.h"
#include "varnel/browser/agent_tools/productivity_pages.h"

#include <QCoroTask>
#include <QString>

namespace varnel::browser {

struct AgentToolContext;

// The agent's report tools over pages it reads itself, without the planner model: a research note with
// its collection, a shopping comparison and a receipt expense sheet saved as files in the download
// folder, and a page safety explanation.
class ReportTools {
 public:
  explicit ReportTools(AgentToolContext& context) : context_(context), pages_(context) {}

  // Adds the task tab and the selected tabs to the collection named by "title" (found ignoring case,
  // else new), each with the "content" note, and saves the pages as "research.md".
  QCoro::Task<QString> saveResearch(AgentToolCall call);
  QCoro::Task<QString> compareShopping(AgentToolCall call);
  QCoro::Task<QString> extractExpenses(AgentToolCall call);
  QCoro::Task<QString> assessPage(AgentToolCall call);

 private:
  AgentToolContext& context_;
  ProductivityPages pages_;
};

}  // namespace varnel::browser
