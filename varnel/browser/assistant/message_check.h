#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/json.h"
#include "varnel_core/agent_state.h"
#include "varnel_core/ai_secret_field.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace varnel::app {
class AgentNotifier;
}

namespace varnel::browser {

// The messages the user sends the assistant while a secret may be about: the next one after a task ended
// asking for a secret or a sign-in, and every one while the active tab's page holds a field for a secret.
// Each goes through the check a reply to the agent goes through (security::ReplyCheck); one it holds waits,
// as a held reply does, for the user's choice: sent as typed, typed into the page instead, or edited. Any
// other message leaves at once, by its route.
class MessageCheck {
 public:
  // Where a message goes once it leaves: a new task, or a question to the assistant.
  enum class Route { task, ask };
  struct Message {
    QString text;
    // The conversation it was written in.
    QString tabId;
    Route route = Route::ask;
    foundation::Json attachments{};
  };
  // The active tab's page as the message was sent: its tab and the mark of its document, for the message
  // to be typed into it; none without a page.
  struct Page {
    std::optional<QString> tabId;
    QString document;
    AiPageSecrets secrets;
  };
  struct Environment {
    std::shared_ptr<app::AgentNotifier> agent;
    // Looks at the active tab's page and marks its document.
    std::function<QCoro::Task<Page>()> lookAtPage;
    // The message leaves by its route; `asTyped` where the user chose so after it was held.
    std::function<void(const Message& message, bool asTyped)> send;
    // The held message, or why it can no longer be typed into its page, changed.
    std::function<void()> changed;
  };

  explicit MessageCheck(Environment environment);

  // The agent's state changed: a task that ends on a sign-in or on a question for a secret, or that
  // asked for one, makes the next message checked.
  void agentChanged(const AgentState& state);
  // Sends the message, or holds it for the user's choice.
  void send(Message message);
  // The message that waits for the user's choice.
  std::optional<QString> held() const;
  // The page the held message was written beside, for it to be typed into; none without one.
  std::optional<Page> heldPage() const;
  // The user chose to send the held message as typed.
  void sendHeld();
  // The user took the held message back, to edit it; or it was typed into the page: nothing is sent, and
  // the next message is checked as this one was.
  std::optional<QString> takeHeld();
  // The held message's page is gone: it can no longer be typed into it, for the reason given.
  void endTypeIn(const QString& why);
  std::optional<QString> typeInEnded() const { return typeInEnded_; }

 private:
  QCoro::Task<void> checkThenSend(Message message, bool secretAskedBefore, quint64 generation);
  // Whether the task that just ended asked for a secret or a sign-in: its text, its last question, a
  // question of the planner's refused as one for private sign-in details.
  bool askedForASecret(const AgentState& state) const;

  Environment env_;
  bool wasRunning_ = false;
  std::optional<AgentUserInputRequest> lastQuestion_;
  bool secretAskedBefore_ = false;
  struct Held {
    Message message;
    Page page;
    // It was checked as the next message after a task asked for a secret: so is the one that replaces it.
    bool secretAskedBefore = false;
  };
  std::optional<Held> held_;
  std::optional<QString> typeInEnded_;
  // Counts the messages sent, so that a page look finishing late answers only for the latest.
  quint64 generation_ = 0;
  foundation::async::LifetimeGuard lifetime_;
};

}  // namespace varnel::browser
