/*
 * Holds back a message that may contain a secret until the user decides what to do with it.
 * agentChanged watches task runs and sets a flag when one ends after asking for a secret; send
 * uses up that flag, looks at the active page and either passes the message on or stores it in
 * held_. From there sendHeld releases it, takeHeld gives it back and endTypeIn records that its
 * page is gone. At most one message is held at a time.
 */
#include "varnel/browser/assistant/message_check.h"

#include "foundation/async/spawn.h"
#include "varnel/agent/agent_planner_protocol.h"
#include "varnel/agent/secret_field.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/security/reply_check.h"
#include "varnel/security/secret_words.h"

#include <algorithm>
#include <utility>

namespace varnel::browser {

MessageCheck::MessageCheck(Environment environment) : env_(std::move(environment)) {}

void MessageCheck::agentChanged(const AgentState& state) {
  // A new run must not inherit the question of the task before it.
  if (state.isRunning && !wasRunning_) lastQuestion_.reset();
  // Remembered while the task runs, because the state at its end may no longer carry the question.
  if (state.isRunning && state.pendingUserInput) lastQuestion_ = state.pendingUserInput;
  const bool ended = wasRunning_ && !state.isRunning;
  wasRunning_ = state.isRunning;
  // Judged once, on the change from running to stopped. A task that asked for nothing secret also
  // clears a flag left by an earlier one.
  if (ended) secretAskedBefore_ = askedForASecret(state);
}

bool MessageCheck::askedForASecret(const AgentState& state) const {
  const QString request = env_.agent->request();
  if (security::SecretWords::speaksOf(request) || agent::SecretField::namesSignInOrPayment(request))
    return true;
  if (lastQuestion_ && (lastQuestion_->kind == AgentUserInputKind::login || lastQuestion_->page.field ||
                        security::SecretWords::asksFor(lastQuestion_->question)))
    return true;
  // The planner's refusal leaves no pending question, so it is recognized by its fixed text in the
  // activity log.
  const QString refused = QString::fromUtf16(agent::AgentPlannerProtocol::kPrivateQuestion);
  return std::any_of(state.activityLog.begin(), state.activityLog.end(),
                     [&refused](const QString& line) { return line.contains(refused); });
}

void MessageCheck::send(Message message) {
  // A new message replaces the one that waited, and is checked as it was.
  if (held_) {
    // The check passes from the held message to its replacement; otherwise sending a second
    // message would escape it.
    secretAskedBefore_ = secretAskedBefore_ || held_->secretAskedBefore;
    held_.reset();
    typeInEnded_.reset();
    env_.changed();
  }
  foundation::spawn(
      checkThenSend(std::move(message), std::exchange(secretAskedBefore_, false), ++generation_),
      QStringLiteral("Looking at the page before a message leaves"));
}

QCoro::Task<void> MessageCheck::checkThenSend(Message message, bool secretAskedBefore, quint64 generation) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const Page page = co_await env_.lookAtPage();
  // `alive` comes first: once this object is gone, generation_ may not be read.
  if (!alive || generation != generation_) co_return;
  // With neither reason present the text is not examined at all and leaves at once.
  const bool checked = secretAskedBefore || page.secrets.field;
  if (!checked || !security::ReplyCheck::holds(message.text, {.secretAskedBefore = secretAskedBefore,
                                                              .pageSecretField = page.secrets.field})) {
    env_.send(message, false);
    co_return;
  }
  held_ = Held{std::move(message), page, secretAskedBefore};
  env_.changed();
}

std::optional<QString> MessageCheck::held() const {
  return held_ ? std::optional<QString>(held_->message.text) : std::nullopt;
}

std::optional<MessageCheck::Page> MessageCheck::heldPage() const {
  return held_ && held_->page.tabId ? std::optional<Page>(held_->page) : std::nullopt;
}

void MessageCheck::sendHeld() {
  if (!held_) return;
  // Emptied before the callbacks run, so that held() already reports nothing when the listener
  // asks.
  const Message message = std::exchange(held_, std::nullopt)->message;
  typeInEnded_.reset();
  env_.changed();
  env_.send(message, true);
}

std::optional<QString> MessageCheck::takeHeld() {
  const std::optional<QString> text = held();
  // Puts the flag back for the edited message, which send will then check as it did this one.
  if (held_) secretAskedBefore_ = held_->secretAskedBefore;
  held_.reset();
  typeInEnded_.reset();
  env_.changed();
  return text;
}

void MessageCheck::endTypeIn(const QString& why) {
  if (!held_) return;
  typeInEnded_ = why;
  env_.changed();
}

}  // namespace varnel::browser
