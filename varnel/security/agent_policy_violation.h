#pragma once

#include "foundation/errors.h"
#include "varnel_core/agent_policy_decision.h"

#include <QString>

namespace varnel::security {

// A refusal of the safety policy inside the tool gateway, raised so the action does not run. Its text
// is the decision's message.
class AgentPolicyViolation : public foundation::UserError {
 public:
  explicit AgentPolicyViolation(const AgentPolicyDecision& decision)
      : UserError(decision.message), code_(decision.code) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

}  // namespace varnel::security
