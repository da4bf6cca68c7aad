/*
 * Hands the message to the FormatError base and moves the caller's code and feedback strings into
 * the exception's members.
 */
#include "varnel/agent/agent_plan_validation_exception.h"

#include <utility>

namespace varnel::agent {

AgentPlanValidationException::AgentPlanValidationException(const QString& message, QString code,
                                                           QString feedback)
    : FormatError(message), code_(std::move(code)), feedback_(std::move(feedback)) {}

}  // namespace varnel::agent
