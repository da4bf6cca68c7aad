#pragma once

#include "varnel_core/agent_action.h"

#include <QString>

namespace varnel::agent {

// An action recognised locally, ready for the agent: a fresh version-4 UUID and status proposed.
AgentAction proposedAction(AgentActionType type, QString description, AgentArguments arguments,
                           bool needsConfirmation);

}  // namespace varnel::agent
