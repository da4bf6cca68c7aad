#pragma once

#include "varnel/security/agent_authorization_context.h"
#include "varnel_core/agent_action.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace varnel::security {

// The one way an agent action runs: the safety policy is checked right before the run, twice (before
// and after the start record is written, since the user may switch tabs or the page may move on
// meanwhile), and a safety record is written for each check that refuses, the start and the outcome.
class AgentToolGateway {
 public:
  // Writes one safety record: tool, decision, category, confirmed, success (none while open).
  using Record = std::function<QCoro::Task<>(QString tool, QString decision, QString category, bool confirmed,
                                             std::optional<bool> success)>;
  using ContextBuilder = std::function<AgentAuthorizationContext()>;
  using Run = std::function<QCoro::Task<std::optional<QString>>()>;

  explicit AgentToolGateway(Record record);

  // The run's result. A refusal at either check is recorded and raises AgentPolicyViolation without
  // running. A failed run is recorded and its failure passed on unchanged; a failed record write
  // replaces the outcome.
  QCoro::Task<std::optional<QString>> execute(AgentAction action, ContextBuilder buildContext, Run run) const;

 private:
  Record record_;
};

}  // namespace varnel::security
