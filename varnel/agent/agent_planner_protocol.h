#pragma once

#include "varnel_core/agent_action.h"
#include "varnel_core/agent_action_type.h"

namespace varnel::agent {

// The protocol between the agent and the cloud model that plans its steps, as static operations
// without state of their own.
class AgentPlannerProtocol {
 public:
  // Checks the formats the tool catalog announces (file names, record names, choices, numbers, media
  // values, reminder and research times) for the arguments present. Raises a FormatError with the
  // user's sentence; reads only the arguments it knows.
  static void validateArguments(AgentActionType type, const AgentArguments& arguments);
  // Whether the arguments match the catalog's contract: the type has an entry, every required argument
  // is present and not blank, and every argument is one the action takes, not empty and within its
  // length. Never raises.
  static bool hasValidArgumentContract(AgentActionType type, const AgentArguments& arguments);
};

}  // namespace varnel::agent
