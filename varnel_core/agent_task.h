#pragma once

#include "varnel_core/agent_action.h"

#include <QList>
#include <QString>

namespace varnel {

// One browsing task: its id (a version-4 UUID, also the assistant chat's task id) and its actions in
// proposal order.
struct AgentTask {
  QString id{};
  QList<AgentAction> actions{};
};

}  // namespace varnel
