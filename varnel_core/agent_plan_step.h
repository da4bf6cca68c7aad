#pragma once

#include <QList>
#include <QString>

namespace varnel {

// The order is a contract: the assistant maps a step status to its own task-step status by position.
enum class AgentPlanStepStatus { pending, active, completed, blocked };

QString agentPlanStepStatusName(AgentPlanStepStatus status);

// One line of the short plan the user sees. At most one step of a plan is active.
struct AgentPlanStep {
  QString title{};
  AgentPlanStepStatus status = AgentPlanStepStatus::pending;
};

using AgentPlan = QList<AgentPlanStep>;

// The placeholder plan a task shows until the planner publishes its own: three or four steps chosen
// by the kind of request, the first one active.
AgentPlan initialAgentPlan(const QString& taskText);

}  // namespace varnel
