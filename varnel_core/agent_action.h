#pragma once

#include "varnel_core/agent_action_type.h"

#include <QMap>
#include <QString>

namespace varnel {

// Where an action stands. Only identity matters; nothing stores or compares positions.
enum class AgentActionStatus { proposed, allowed, running, completed, failed, denied };

QString agentActionStatusName(AgentActionStatus status);

// Argument name to value; every value is text. Kept sorted by name, the order approval fingerprints use.
using AgentArguments = QMap<QString, QString>;

// One step the agent proposes. Its status changes by replacing it with a copy; nothing else changes.
struct AgentAction {
  // A version-4 UUID made by the proposer, unique within its task.
  QString id{};
  AgentActionType type = AgentActionType::readPage;
  // Shown in progress lines, permission prompts and the activity log.
  QString description{};
  AgentActionStatus status = AgentActionStatus::proposed;
  // The proposer's view that the action changes something for the user.
  bool needsConfirmation = false;
  AgentArguments arguments{};

  AgentAction withStatus(AgentActionStatus newStatus) const;
  // The argument's value, or an empty text when the action has none.
  QString argument(const QString& name) const { return arguments.value(name); }
};

}  // namespace varnel
