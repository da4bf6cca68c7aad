#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace varnel {

// The agent's closed vocabulary. The order is a contract: the browser carries out members navigate to
// fillForm itself, hands organizeTabs to assessPage to its tools by position, and refuses
// workspaceCommand everywhere.
enum class AgentActionType {
  navigate,
  openTab,
  search,
  readPage,
  extract,
  compare,
  click,
  fillForm,
  organizeTabs,
  download,
  downloadStatus,
  pauseDownload,
  resumeDownload,
  openDownload,
  savePdf,
  screenshot,
  scroll,
  waitForElement,
  back,
  switchTab,
  selectOption,
  mediaControl,
  addToCart,
  readCart,
  findHistory,
  organizeDownloads,
  readAloud,
  translatePage,
  saveResearch,
  compareShopping,
  saveFormDraft,
  restoreFormDraft,
  fillProfile,
  saveProfile,
  insertSnippet,
  saveSnippet,
  createReminder,
  scheduleResearch,
  createWatch,
  checkWatches,
  listAutomations,
  saveWorkflow,
  runWorkflow,
  saveHandoff,
  openHandoff,
  extractExpenses,
  assessPage,
  workspaceCommand,
};

inline constexpr int kAgentActionTypeCount = 48;

// Every member in its fixed order.
const std::array<AgentActionType, kAgentActionTypeCount>& allAgentActionTypes();

// The bare name ("navigate"): the form in planner messages, the tool catalog, safety records,
// confirmation texts and approval fingerprints.
QString agentActionTypeName(AgentActionType type);
std::optional<AgentActionType> agentActionTypeFromName(QStringView name);

// The action changes something for the user, so its proposer asks for confirmation.
bool isMutatingAgentAction(AgentActionType type);
// Approval of the task's other changes never covers an action of this type.
bool requiresIndividualApproval(AgentActionType type);
// Carrying it out may take up to ten minutes instead of 45 seconds.
bool isLongRunningAgentAction(AgentActionType type);

}  // namespace varnel
