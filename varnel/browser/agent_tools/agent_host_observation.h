#pragma once

#include "foundation/json.h"
#include "foundation/provider_container.h"
#include "varnel_core/browser_tab.h"

#include <QCoroTask>

namespace varnel::browser {

class AgentToolHost;

// What the browser adds to each page observation the planner sees: the time, the tabs the agent may
// know about and recent downloads, each only as far as the privacy switches allow. It is a privacy
// boundary: it lists names, statuses and times, never paths, addresses of downloads or saved contents.
class AgentHostObservation {
 public:
  static constexpr int kListLimit = 20;

  static QCoro::Task<foundation::Json> build(AgentToolHost& host, foundation::ProviderContainer& container,
                                             BrowserTab tab);
};

}  // namespace varnel::browser
