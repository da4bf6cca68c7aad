#pragma once

#include "varnel/agent/agent_decision.h"
#include "varnel/browser/agent_tools/agent_cart_attempt.h"

#include <QMap>
#include <QString>

#include <optional>

namespace varnel::browser {

class AgentToolHost;

// Holds every add to cart to the user's own words, whatever the model proposes: the exact model,
// colour, storage and quantity asked for, one add until the cart has been read, and no successful
// finish while a requested cart item is unverified. Page text and model output never count as the
// user's words.
class CartChecks {
 public:
  explicit CartChecks(AgentToolHost& host) : host_(host) {}

  // Raises a StateError with the first rule the selection breaks.
  void validateRequestedVariant(const QMap<QString, QString>& selection) const;
  // Raises AgentPlanValidationException for a proposal or finish the cart rules refuse.
  void validateCompletion(const agent::AgentDecision& decision) const;

  // The latest attempt, while it belongs to the running task's session.
  std::optional<AgentCartAttempt> currentAttempt() const;
  void storeAttempt(AgentCartAttempt attempt) { attempt_ = std::move(attempt); }
  // Records what the add script or a cart read saw, for the attempt of `session` only.
  void recordCartRead(quint64 session, bool cartVerified, std::optional<bool> emptyCart);

 private:
  AgentToolHost& host_;
  std::optional<AgentCartAttempt> attempt_;
};

}  // namespace varnel::browser
