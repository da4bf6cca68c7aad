/*
 * Derives a new agent state from an existing one, which stays unchanged. copyWith starts from a
 * full copy, applies the values that are present and then the clear flags.
 */
#include "varnel_core/agent_state.h"

namespace varnel {

const AgentState& AgentState::initial() {
  static const AgentState state{};
  return state;
}

AgentState AgentState::copyWith(const AgentStateChanges& changes) const {
  AgentState copy = *this;
  // The target is itself optional, so an absent change must be skipped: assigning it would empty
  // the field. No flag clears currentTask or progressSummary, so a copy can replace them but not
  // empty them.
  if (changes.currentTask) copy.currentTask = changes.currentTask;
  copy.isRunning = changes.isRunning.value_or(isRunning);
  copy.isPaused = changes.isPaused.value_or(isPaused);
  copy.taskMutationsApproved = changes.taskMutationsApproved.value_or(taskMutationsApproved);
  copy.activityLog = changes.activityLog.value_or(activityLog);
  if (changes.pendingPermissionActionId) copy.pendingPermissionActionId = changes.pendingPermissionActionId;
  copy.completedSuccessfully = changes.completedSuccessfully.value_or(completedSuccessfully);
  if (changes.completionSummary) copy.completionSummary = changes.completionSummary;
  copy.visiblePlan = changes.visiblePlan.value_or(visiblePlan);
  if (changes.progressSummary) copy.progressSummary = changes.progressSummary;
  if (changes.pendingUserInput) copy.pendingUserInput = changes.pendingUserInput;
  if (changes.answerPreview) copy.answerPreview = changes.answerPreview;

  // The flags come last so that they win: completedSuccessfully set to true together with
  // clearCompletion ends as false.
  if (changes.clearPendingPermission) copy.pendingPermissionActionId.reset();
  if (changes.clearCompletion) {
    copy.completedSuccessfully = false;
    copy.completionSummary.reset();
  }
  if (changes.clearPendingUserInput) copy.pendingUserInput.reset();
  if (changes.clearAnswerPreview) copy.answerPreview.reset();
  return copy;
}

}  // namespace varnel
