/*
 * Hands the tools the automation store once its load has completed and the context is still there.
 */
#include "varnel/browser/agent_tools/agent_tool_context.h"

#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/services/browser_automation_store.h"

namespace varnel::browser {

QCoro::Task<std::shared_ptr<services::BrowserAutomationStore>> AgentToolContext::loadedAutomationStore() {
  // Taken before the await, because the context may be destroyed while load runs.
  const foundation::async::LifetimeToken alive = lifetime.token();
  const std::shared_ptr<services::BrowserAutomationStore> store =
      container.read(services::browserAutomationStoreProvider);
  co_await store->load();
  AgentToolErrors::ensureAlive(alive);
  co_return store;
}

}  // namespace varnel::browser
