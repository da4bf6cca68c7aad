#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/async/timer_source.h"
#include "foundation/clock.h"
#include "foundation/provider_container.h"
#include "varnel/browser/agent_tools/cart_checks.h"
#include "varnel/browser/agent_tools/page_script_runner.h"

#include <QCoroTask>

#include <memory>

namespace varnel::services {
class BrowserAutomationStore;
}

namespace varnel::browser {

class AgentToolHost;

// What every family of agent tools works with: the browser page, the app's services, the page-script
// runner, the cart checks, and the timers and clock of its waits. Its tokens die with the tools.
struct AgentToolContext {
  AgentToolContext(AgentToolHost& host, foundation::ProviderContainer& container,
                   foundation::async::TimerSource& timers, const foundation::Clock& clock)
      : host(host),
        container(container),
        timers(timers),
        clock(clock),
        runner(host, &timers, &clock),
        cart(host) {}

  // The user's automations, read from their files once per process before the first use.
  QCoro::Task<std::shared_ptr<services::BrowserAutomationStore>> loadedAutomationStore();

  AgentToolHost& host;
  foundation::ProviderContainer& container;
  foundation::async::TimerSource& timers;
  const foundation::Clock& clock;
  PageScriptRunner runner;
  CartChecks cart;
  foundation::async::LifetimeGuard lifetime;
};

}  // namespace varnel::browser
