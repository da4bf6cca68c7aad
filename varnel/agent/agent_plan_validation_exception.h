#pragma once

#include "foundation/errors.h"

#include <QString>

namespace varnel::agent {

// A proposal of the planner that did not pass the protocol's checks and did not run. A format error,
// so every caller that handles bad input handles it too. The message goes to the activity log
// ("Plan rejected: " + message); the code says why in snake_case; the feedback is the correction hint
// the next request carries back to the model.
class AgentPlanValidationException : public foundation::FormatError {
 public:
  AgentPlanValidationException(const QString& message, QString code, QString feedback);

  const QString& code() const { return code_; }
  const QString& feedback() const { return feedback_; }

 private:
  QString code_;
  QString feedback_;
};

}  // namespace varnel::agent
