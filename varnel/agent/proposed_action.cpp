/*
 * Fills in an agent action from the caller's type, wording, arguments and confirmation flag, while
 * the id and the starting status are set here, the same way for each caller.
 */
#include "varnel/agent/proposed_action.h"

#include <QUuid>

namespace varnel::agent {

AgentAction proposedAction(AgentActionType type, QString description, AgentArguments arguments,
                           bool needsConfirmation) {
  AgentAction action;
  action.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  action.type = type;
  action.description = std::move(description);
  action.status = AgentActionStatus::proposed;
  action.needsConfirmation = needsConfirmation;
  action.arguments = std::move(arguments);
  return action;
}

}  // namespace varnel::agent
