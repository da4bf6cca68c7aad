/*
 * Works out from plain values what the assistant's composer may do: what a send or a retry
 * becomes, which error line shows and how the input row looks. The functions keep no state and
 * touch no widgets. In both planSend and composerView a waiting clarification question is looked
 * at before the checks for a running task, because the task that asks is itself still running.
 */
#include "varnel/browser/widgets/assistant/assistant_send_rules.h"

#include "varnel/browser/assistant/agent_chat_link.h"
#include "varnel/services/guest_manager.h"

namespace varnel::browser {

namespace {

std::optional<AiTaskInputKind> pendingKind(const std::optional<AiTaskProgress>& task) {
  if (!task || !task->pendingInput) return std::nullopt;
  return task->pendingInput->kind;
}

}  // namespace

std::optional<AiTaskProgress> liveTaskProgress(const std::optional<QString>& conversationTabId,
                                               const AgentState& agent, const TabAiState& conversation) {
  if (!conversationTabId || !agent.isRunning || !agent.currentTask) return std::nullopt;
  if (conversation.turns.isEmpty()) return std::nullopt;
  const auto& progress = conversation.turns.last().taskProgress;
  // The ids must match because the running task may belong to another conversation; this one then
  // has no live task even though the agent is busy.
  if (!progress || progress->taskId != agent.currentTask->id || !progress->isUnfinished())
    return std::nullopt;
  return progress;
}

std::optional<QString> errorLine(const TabAiState& conversation) {
  if (conversation.error) return conversation.error;
  if (conversation.turns.isEmpty()) return std::nullopt;
  // Only the last turn counts, so the line for a failed task goes away as soon as another turn
  // follows. An error of the conversation itself comes first.
  const std::optional<AiTaskProgress>& task = conversation.turns.last().taskProgress;
  if (!task || task->status != AiTaskStatus::failed) return std::nullopt;
  return AgentChatLink::kIncomplete;
}

SendPlan planRetry(const QList<AiTurn>& turns) {
  for (qsizetype i = turns.size() - 1; i >= 0; --i) {
    const AiTurn& turn = turns.at(i);
    if (!turn.isUser() || turn.content.trimmed().isEmpty()) continue;
    // The turn after the question tells how it was sent. For user "a", a reply with taskProgress,
    // then a blank user turn, the blank one is skipped and "a" is retried as an agent task.
    const bool task = i + 1 < turns.size() && turns.at(i + 1).taskProgress.has_value();
    return {task ? SendKind::agentTask : SendKind::ask, turn.content};
  }
  return {};
}

SendPlan planSend(const SendSituation& situation) {
  if (situation.processingFile) return {};
  const QString text = situation.text.trimmed();
  if (text.isEmpty() && situation.attachmentCount == 0) return {};
  // An empty reply falls through to the checks below, where a running agent stops it.
  if (pendingKind(situation.liveTask) == AiTaskInputKind::clarification && !text.isEmpty())
    return {SendKind::taskReply, text};
  if (situation.agentRunning || situation.conversationBusy) return {};
  if (situation.agentMode) return {SendKind::agentTask, text};
  // Text that already has the prefix, in any letter case, goes unchanged, so it is not doubled:
  // with web search on, "tides" becomes "research: tides" and "Research: tides" stays as it is.
  if (!situation.webSearch || text.toLower().startsWith(QStringLiteral("research:"))) {
    return {SendKind::ask, text.isEmpty() ? QStringLiteral("Analyze the attached document") : text};
  }
  return {SendKind::ask, text.isEmpty() ? QStringLiteral("Summarize attachments with web context")
                                        : QStringLiteral("research: ") + text};
}

ComposerView composerView(const ComposerSituation& s) {
  const bool limitReached = !s.signedIn && s.guestMessageCount >= services::GuestManager::kGuestMessageLimit;
  const bool live = s.liveTask.has_value();
  const bool occupied = s.answering || live;
  // The agent is busy, but not with a task of this conversation, so there is nothing here to stop.
  const bool agentElsewhere = s.agentRunning && !live;
  const auto pending = pendingKind(s.liveTask);
  const bool clarification = pending == AiTaskInputKind::clarification;
  const bool login = pending == AiTaskInputKind::login;

  ComposerView view;
  // A clarification implies a live task with a pending input, so both dereferences hold only
  // behind this check.
  const bool pageHoldsSecretField = clarification && !s.liveTask->pendingInput->secretFields.isEmpty();
  view.hint = pageHoldsSecretField ? QStringLiteral("Your reply goes to the cloud AI...")
              : clarification      ? QStringLiteral("Reply to continue your task...")
              : login              ? QStringLiteral("Sign in on the website to continue")
              : s.agentMode        ? QStringLiteral("Describe a browser task...")
                                   : QStringLiteral("Ask anything...");
  // A sign-in question closes the field whatever else holds; a clarification keeps it open even
  // past the guest limit.
  view.fieldEnabled = !login && (!limitReached || s.agentMode || clarification);
  view.attachEnabled = !limitReached && !occupied && !s.agentMode && !s.processingFile;
  view.webSearchEnabled = !occupied && !s.agentMode;
  view.micShown = !limitReached && (!occupied || (s.voiceCommands && live));
  view.sendShowsStop = occupied && !clarification;
  view.sendTooltip = clarification    ? QStringLiteral("Continue task")
                     : occupied       ? QStringLiteral("Stop")
                     : agentElsewhere ? QStringLiteral("Finish the browser task before sending a new request")
                                      : QStringLiteral("Send message");
  // The order matters: a clarification also counts as occupied, yet must offer send, not stop.
  // Occupied comes before the guest limit, so a guest who has reached it can still stop a running
  // answer.
  if (clarification) {
    view.sendAction = s.hasText ? SendButtonAction::send : SendButtonAction::disabled;
  } else if (occupied) {
    view.sendAction = live ? SendButtonAction::stopTask : SendButtonAction::stopAnswer;
  } else if (limitReached || agentElsewhere || s.processingFile) {
    view.sendAction = SendButtonAction::disabled;
  } else {
    view.sendAction = s.hasText || s.hasAttachments ? SendButtonAction::send : SendButtonAction::disabled;
  }
  return view;
}

}  // namespace varnel::browser
