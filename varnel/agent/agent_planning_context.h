#pragma once

#include "varnel_core/agent_action.h"
#include "varnel_core/agent_plan_step.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::agent {

// What the agent's state machine hands its planner for one step. Made whole for each call.
struct AgentPlanningContext {
  // The user's task text.
  QString request{};
  // Every action of the task so far, oldest first.
  QList<AgentAction> actions{};
  // The task's "Completed: " and "Failed: " log lines, oldest first.
  QStringList results{};
  // The host's note to the planner: why the previous proposal was refused, or that the user answered.
  std::optional<QString> hostValidationFeedback{};
  AgentPlan visiblePlan{};
  // True while the task has published no plan and taken no action.
  bool planRefinementAvailable = false;
  // The user's answers to the task's questions and sign-in waits, oldest first.
  QStringList userClarifications{};
  // The task's text and the answers the user chose to send as typed: they leave as the user wrote them.
  QStringList sentAsTyped{};
};

}  // namespace varnel::agent
