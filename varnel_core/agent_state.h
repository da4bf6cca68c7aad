#pragma once

#include "varnel_core/agent_plan_step.h"
#include "varnel_core/agent_task.h"
#include "varnel_core/agent_user_input_request.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel {

// Fields to change in AgentState::copyWith; an absent field keeps its value, so a nullable field is
// emptied only through its clear flag.
struct AgentStateChanges {
  std::optional<AgentTask> currentTask{};
  std::optional<bool> isRunning{};
  std::optional<bool> isPaused{};
  std::optional<bool> taskMutationsApproved{};
  std::optional<QStringList> activityLog{};
  std::optional<QString> pendingPermissionActionId{};
  std::optional<bool> completedSuccessfully{};
  std::optional<QString> completionSummary{};
  std::optional<AgentPlan> visiblePlan{};
  std::optional<QString> progressSummary{};
  std::optional<AgentUserInputRequest> pendingUserInput{};
  std::optional<QString> answerPreview{};

  // Each wins over its field's value: the field ends up empty (completion: not successful, no summary).
  bool clearPendingPermission = false;
  bool clearCompletion = false;
  bool clearPendingUserInput = false;
  bool clearAnswerPreview = false;
};

// Everything the agent shows: the task that runs or ran last, its log, plan, pending questions and
// outcome. The agent's state machine is its only writer.
struct AgentState {
  std::optional<AgentTask> currentTask{};
  // A task is under way, also while paused or waiting for the user.
  bool isRunning = false;
  // Paused by the user, or waiting for the user's input.
  bool isPaused = false;
  // The user approved the task's ordinary changes.
  bool taskMutationsApproved = false;
  // Oldest first, at most 100 lines.
  QStringList activityLog{};
  std::optional<QString> pendingPermissionActionId{};
  bool completedSuccessfully = false;
  std::optional<QString> completionSummary{};
  AgentPlan visiblePlan{};
  std::optional<QString> progressSummary{};
  std::optional<AgentUserInputRequest> pendingUserInput{};
  // The streamed final answer while it is written, at most 8,000 characters.
  std::optional<QString> answerPreview{};

  // The one shared idle state.
  static const AgentState& initial();

  AgentState copyWith(const AgentStateChanges& changes) const;
};

}  // namespace varnel
