#pragma once

#include <QString>

#include <exception>

namespace varnel::agent {

// How a failed action reads in the agent's activity log after "Failed: ": the failure's text form
// without a leading "Exception:", or a general sentence when that is empty or longer than 180
// characters (a stack dump, say). A state failure reads "Bad state: " + its message and an
// unsupported operation "Unsupported operation: " + its message; other failures carry their sentence.
QString agentFailureText(std::exception_ptr failure);

}  // namespace varnel::agent
