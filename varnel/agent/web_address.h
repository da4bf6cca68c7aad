#pragma once

#include <QString>

namespace varnel::agent {

// An address the agent may remember or wait on: it parses with scheme http or https, has a host and
// carries no user information.
bool isAgentWebAddress(const QString& address);

}  // namespace varnel::agent
