#pragma once

#include "varnel/security/agent_authorization_context.h"
#include "varnel_core/agent_action.h"
#include "varnel_core/agent_policy_decision.h"

#include <QString>

namespace varnel::security {

// Decides for every agent action whether it may run, must first be approved by the user, or must not
// run, from the action and a snapshot of the browser situation alone. Refusals that concern the whole
// request come first, so they win over an earlier approval; an approval never lifts a denial.
class AgentSafetyPolicy {
 public:
  // A task opens this many tabs on its own; before the next one the user is asked, once per task.
  static constexpr int kTabsWithoutAsking = 5;

  // Never fails on its own account; only an unexpected failure of the argument rules (anything but a
  // FormatError) passes through.
  static AgentPolicyDecision evaluate(const AgentAction& action, const AgentAuthorizationContext& context);
  // What the permission sheet asks, ending with the line "Approval applies to this action once.".
  static QString confirmationText(const AgentAction& action, const QString& currentUrl);
  static bool hasCartIntent(const QString& text);
  static bool requiresIndividualConfirmation(AgentActionType type);
};

}  // namespace varnel::security
