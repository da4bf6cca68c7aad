#pragma once

#include "varnel/agent/restock_reminder_request.h"
#include "varnel/browser/widgets/assistant/ai_message.h"
#include "varnel/browser/widgets/assistant/assistant_attachment.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace varnel::browser {

// What the assistant panel hands back to the browser: every question, task and reply leaves the panel
// through one of these. The panel holds no conversation of its own.
struct AssistantPanelCallbacks {
  // Closes the side panel or the sheet.
  std::function<void()> close{};
  // Asks the question again, without attachments.
  std::function<void(QString text)> retry{};
  // Starts a browsing task for the conversation's tab.
  std::function<void(QString text)> agentTask{};
  // Answers the running task's clarification question; false when the reply stays with the user, refused
  // or kept back.
  std::function<bool(QString text)> taskReply{};
  // Lets a task waiting on a website sign-in go on.
  std::function<void()> continueAfterLogin{};
  // Types the answer to the running task's question into the field of the task's page the user clicks
  // next, on the device, instead of sending it, while `shown` says the user sees it; `refused` is told why
  // a click typed nothing, and it waits on. A later call changes the text, none stops waiting.
  std::function<void(std::optional<QString> text, std::function<bool()> shown,
                     std::function<void(const QString& why)> refused)>
      typeReplyWhereClicked{};
  // The user chose to send the reply that waits for a choice as typed.
  std::function<void()> sendHeldReply{};
  // Takes back the reply that waits for a choice, without sending it.
  std::function<std::optional<QString>()> takeHeldReply{};
  // A message to the assistant that waits for the user's choice: sent as typed, taken back, or typed into
  // the field of the page it was written beside that the user clicks next, while `shown` says the user sees
  // it, as for the task's question.
  std::function<void()> sendHeldMessage{};
  std::function<std::optional<QString>()> takeHeldMessage{};
  std::function<void(std::optional<QString> text, std::function<bool()> shown,
                     std::function<void(const QString& why)> refused)>
      typeMessageWhereClicked{};
  // Saves a restock watch and gives the text the card shows; fails when it cannot save. Without it the
  // panel offers no restock reminder.
  std::function<QCoro::Task<QString>(agent::RestockReminderRequest request)> saveRestockReminder{};
  // Asks the assistant, with the documents attached in the composer.
  std::function<void(QString text, QList<AssistantAttachment> attachments)> ask{};
  // The conversation of `conversationTabId`, read on every redraw; each turn keeps its timestamp.
  std::function<QList<AIMessage>()> readMessages{};
};

// What the browser tells the panel each time its own state changes.
struct AssistantPanelInputs {
  // The modal sheet of narrow windows rather than the side column.
  bool isSheet = false;
  // The side column's width in logical pixels; unused by the sheet.
  int width = 380;
  // The browser is preparing or running an ask; the panel treats it as busy.
  bool isAsking = false;
  // The tab whose conversation is shown; none disables everything that needs a conversation.
  std::optional<QString> conversationTabId{};
  // A prepared prompt for the composer, applied each time `reviewedDraftVersion` changes.
  std::optional<QString> reviewedDraft{};
  int reviewedDraftVersion = 0;
  // A reply to the running task's question, not sent, that waits for the user to send it as typed, type it
  // into the page or edit it.
  std::optional<QString> heldReply{};
  // Why the answer to the running task's question can no longer be typed into the page, while the
  // question waits: the card says so and no longer offers it.
  std::optional<QString> typeInEnded{};
  // A message to the assistant, not sent, that waits for the user's choice, and why it can no longer be
  // typed into its page.
  std::optional<QString> heldMessage{};
  std::optional<QString> heldMessageTypeInEnded{};
};

}  // namespace varnel::browser
