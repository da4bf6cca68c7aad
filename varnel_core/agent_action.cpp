/*
 * Names action statuses as text and makes copies of an action with a new status, leaving the
 * original untouched.
 */
#include "varnel_core/agent_action.h"

namespace varnel {

QString agentActionStatusName(AgentActionStatus status) {
  switch (status) {
    case AgentActionStatus::proposed:
      return QStringLiteral("proposed");
    case AgentActionStatus::allowed:
      return QStringLiteral("allowed");
    case AgentActionStatus::running:
      return QStringLiteral("running");
    case AgentActionStatus::completed:
      return QStringLiteral("completed");
    case AgentActionStatus::failed:
      return QStringLiteral("failed");
    case AgentActionStatus::denied:
      return QStringLiteral("denied");
  }
  // Reached only by a value outside the enumeration, such as one from a cast; it reads as
  // proposed.
  return QStringLiteral("proposed");
}

AgentAction AgentAction::withStatus(AgentActionStatus newStatus) const {
  AgentAction copy = *this;
  copy.status = newStatus;
  return copy;
}

}  // namespace varnel
