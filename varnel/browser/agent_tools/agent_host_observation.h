#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/json.h"
#include "foundation/provider_container.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>

namespace varnel::browser {

class AgentToolHost;

// What the browser adds to each page observation the planner sees: the time, the tabs the agent may
// know about, recent downloads and the user's automations, each only as far as the privacy switches
// allow. It is a privacy boundary: it lists names, statuses and times, never paths, addresses of
// downloads or saved contents.
class AgentHostObservation {
 public:
  static constexpr int kListLimit = 20;

  // Raises "Task stopped." when `alive` ended while the automation store loaded.
  static QCoro::Task<foundation::Json> build(AgentToolHost& host, foundation::ProviderContainer& container,
                                             foundation::async::LifetimeToken alive, BrowserTab tab);
};

}  // namespace varnel::browser
