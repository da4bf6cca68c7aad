#pragma once

#include "varnel/browser/widgets/assistant/ai_message.h"
#include "varnel_core/agent_state.h"
#include "varnel_core/ai_turn.h"
#include "varnel_core/tab_ai_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

// The agent task shown live in a conversation: the last turn's task while it is the agent's current
// task and unfinished.
std::optional<AiTaskProgress> liveTaskProgress(const std::optional<QString>& conversationTabId,
                                               const AgentState& agent, const TabAiState& conversation);

// The failure line under a conversation: the error of its last request, or, when the newest turn is the
// answer of an agent task whose run failed, that task's line. Errors are not stored, so after a restart
// the stored task alone still offers its Retry.
std::optional<QString> errorLine(const TabAiState& conversation);

// What the composer and the send rule know when the user sends.
struct SendSituation {
  QString text{};
  int attachmentCount = 0;
  bool processingFile = false;
  std::optional<AiTaskProgress> liveTask{};
  bool agentRunning = false;
  // The conversation tab exists and its phase is busy.
  bool conversationBusy = false;
  bool webSearch = false;
  bool agentMode = false;
};

enum class SendKind { ignore, taskReply, agentTask, ask };

struct SendPlan {
  SendKind kind = SendKind::ignore;
  // The reply, the task or the question.
  QString text{};
};

// Where a send goes: a reply to the task's question, a new agent task or a question (with the web
// prefix the switch asks for); sends that cannot run are ignored.
SendPlan planSend(const SendSituation& situation);

// What Retry repeats: the newest question that is not blank, run again as what it was. A question the
// agent took as a task (its answer shows the task) goes back to the agent; asking the chat instead
// would answer something the user never asked. Nothing without such a question.
SendPlan planRetry(const QList<AiTurn>& turns);

enum class SendButtonAction { disabled, send, stopTask, stopAnswer };

// What the composer knows on each redraw.
struct ComposerSituation {
  bool signedIn = true;
  int guestMessageCount = 0;
  // The conversation tab exists and its phase is busy; the browser's own ask flag does not count.
  bool answering = false;
  std::optional<AiTaskProgress> liveTask{};
  bool agentRunning = false;
  bool agentMode = false;
  bool processingFile = false;
  bool voiceCommands = false;
  bool hasText = false;
  bool hasAttachments = false;
};

struct ComposerView {
  QString hint{};
  bool fieldEnabled = true;
  bool attachEnabled = true;
  bool webSearchEnabled = true;
  bool micShown = true;
  bool sendShowsStop = false;
  QString sendTooltip{};
  SendButtonAction sendAction = SendButtonAction::disabled;
};

ComposerView composerView(const ComposerSituation& situation);

}  // namespace varnel::browser
