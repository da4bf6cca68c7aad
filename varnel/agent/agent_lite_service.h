#pragma once

#include "varnel_core/agent_action.h"
#include "varnel_core/agent_task.h"

#include <QString>

#include <functional>
#include <optional>

namespace varnel::agent {

// The agent's local planner: without any AI it turns a task text into a fixed list of proposed
// actions, and tells whether an action needs the user's approval when no safety policy is installed.
class AgentLiteService {
 public:
  using IdGenerator = std::function<QString()>;
  // Recognises a text as one direct browser command, as the local command router does.
  using CommandRecognizer = std::function<std::optional<AgentAction>(const QString& text)>;

  // By default ids are random version-4 UUIDs and direct commands are those of the local command router.
  explicit AgentLiteService(IdGenerator newId = {}, CommandRecognizer recognize = {});

  AgentTask plan(const QString& text) const;
  // The action asks for confirmation itself, or its type changes something for the user.
  static bool needsConfirmation(const AgentAction& action);

 private:
  AgentAction proposed(AgentActionType type, const QString& description, AgentArguments arguments,
                       bool confirm = false) const;

  IdGenerator newId_;
  CommandRecognizer recognize_;
};

}  // namespace varnel::agent
