/*
 * Turns a dead lifetime token into the StateError that ends a tool's coroutine.
 */
#include "varnel/browser/agent_tools/agent_tool_errors.h"

#include "foundation/errors.h"

namespace varnel::browser {

void AgentToolErrors::ensureAlive(const foundation::async::LifetimeToken& token) {
  if (!token) throw foundation::StateError(kTaskStopped);
}

}  // namespace varnel::browser
