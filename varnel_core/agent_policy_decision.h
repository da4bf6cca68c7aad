#pragma once

#include <QString>

namespace varnel {

// Whether an agent action may run, must first be approved by the user, or must not run. The member's
// name is what safety records store.
enum class AgentPermission { allow, confirm, deny };

QString agentPermissionName(AgentPermission permission);

// The safety policy's answer for one action. A refusal is a decision, never an exception.
struct AgentPolicyDecision {
  AgentPermission permission = AgentPermission::allow;
  // Machine-readable, lower snake case.
  QString code{};
  // A complete sentence for the user.
  QString message{};

  // The one allowing decision.
  static const AgentPolicyDecision& allowed();
  bool isAllowed() const { return permission == AgentPermission::allow; }
};

}  // namespace varnel
