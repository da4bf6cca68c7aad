#pragma once

#include "varnel_core/agent_action.h"
#include "varnel_core/agent_user_input_request.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::agent {

// The planner's answer for one step, in exactly one of four forms: an action to run, a visible plan,
// a question for the user, or the finished answer (summary set, nothing else).
struct AgentDecision {
  std::optional<AgentAction> action{};
  // Two to six step titles.
  std::optional<QStringList> plan{};
  // The finished answer as the user sees it.
  std::optional<QString> summary{};
  // With a finished answer: whether the task succeeded; false in the other forms.
  bool success = false;
  std::optional<AgentUserInputRequest> userInput{};
  // With an action: the zero-based index of the visible plan step it belongs to.
  std::optional<int> planStep{};
};

}  // namespace varnel::agent
