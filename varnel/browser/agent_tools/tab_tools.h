#pragma once

#include "varnel/browser/agent_tools/agent_tool_call.h"

#include <QCoroTask>
#include <QString>

namespace varnel::browser {

struct AgentToolContext;

// The agent's tools for tabs and for the page in the task tab that keep no saved work: grouping or
// closing duplicate tabs, scrolling, waiting for an element, going back, switching the task tab,
// setting a field, media playback, reading the page aloud and translating it.
class TabTools {
 public:
  explicit TabTools(AgentToolContext& context) : context_(context) {}

  QCoro::Task<QString> organizeTabs(AgentToolCall call);
  QCoro::Task<QString> scroll(AgentToolCall call);
  QCoro::Task<QString> waitForElement(AgentToolCall call);
  QCoro::Task<QString> back(AgentToolCall call);
  QString switchTab(const AgentToolCall& call);
  QCoro::Task<QString> selectOption(AgentToolCall call);
  QCoro::Task<QString> mediaControl(AgentToolCall call);
  QCoro::Task<QString> readAloud(AgentToolCall call);
  QCoro::Task<QString> translatePage(AgentToolCall call);

 private:
  QCoro::Task<QString> closeDuplicates(AgentToolCall call);
  QString groupByHost(const AgentToolCall& call);

  AgentToolContext& context_;
};

}  // namespace varnel::browser
