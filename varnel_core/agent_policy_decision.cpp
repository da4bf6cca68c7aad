/*
 * Names the permissions and holds the shared decision that lets an action run.
 */
#include "varnel_core/agent_policy_decision.h"

namespace varnel {

QString agentPermissionName(AgentPermission permission) {
  switch (permission) {
    case AgentPermission::allow:
      return QStringLiteral("allow");
    case AgentPermission::confirm:
      return QStringLiteral("confirm");
    case AgentPermission::deny:
      return QStringLiteral("deny");
  }
  // A value outside the enum is named as a refusal, so an unexpected permission does not look like
  // an approval.
  return QStringLiteral("deny");
}

const AgentPolicyDecision& AgentPolicyDecision::allowed() {
  static const AgentPolicyDecision decision{AgentPermission::allow, QStringLiteral("authorized"),
                                            QStringLiteral("Within the user-requested scope.")};
  return decision;
}

}  // namespace varnel
