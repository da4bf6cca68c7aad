#pragma once

#include "varnel/browser/agent_tools/agent_tool_call.h"

#include <QCoroTask>
#include <QString>

namespace varnel::browser {

struct AgentToolContext;

// The agent's tools for the user's form details and text snippets. Profiles and drafts are kept in
// the private part of the automation store only after the user said yes to exactly what is kept, and
// are filled back only through the form review; snippets are typed into one observed field. No field
// value ever goes into a result: the agent learns counts and fixed sentences. None submits a form.
class FormTools {
 public:
  explicit FormTools(AgentToolContext& context) : context_(context) {}

  // saveProfile and saveFormDraft.
  QCoro::Task<QString> saveFormDetails(AgentToolCall call);
  // fillProfile and restoreFormDraft.
  QCoro::Task<QString> fillSavedDetails(AgentToolCall call);
  QCoro::Task<QString> insertSnippet(AgentToolCall call);
  QCoro::Task<QString> saveSnippet(AgentToolCall call);

 private:
  AgentToolContext& context_;
};

}  // namespace varnel::browser
