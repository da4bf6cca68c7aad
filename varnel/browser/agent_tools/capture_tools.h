#pragma once

#include "varnel/browser/agent_tools/agent_tool_call.h"

#include <QCoroTask>
#include <QString>

namespace varnel::browser {

struct AgentToolContext;

// The agent's page files: a PDF print and a PNG screenshot of the task tab, each saved as a completed
// download of the tab's privacy.
class CaptureTools {
 public:
  explicit CaptureTools(AgentToolContext& context) : context_(context) {}

  QCoro::Task<QString> savePdf(AgentToolCall call);
  QCoro::Task<QString> screenshot(AgentToolCall call);

 private:
  AgentToolContext& context_;
};

}  // namespace varnel::browser
