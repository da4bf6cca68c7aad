#pragma once

#include <QString>

#include <exception>

namespace varnel::agent {

// How a failed action reads in the agent's activity log after "Failed: ": the failure's text form
// without a leading "Exception:", or a general sentence when that is empty or longer than 180
// characters (a stack dump, say). The user reads the sentence a failure carries, never the kind of
// failure in front of it ("Bad state: "), which means nothing to them.
QString agentFailureText(std::exception_ptr failure);

}  // namespace varnel::agent
