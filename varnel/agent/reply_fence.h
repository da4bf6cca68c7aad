#pragma once

#include <QString>

namespace varnel::agent {

// The planner's reply as the protocol reads it: trimmed, without one opening code fence ("```" or
// "```json" and the white space after it) and one closing fence (white space and "```" at the very
// end). A fence anywhere else stays and makes the reply invalid JSON.
QString withoutReplyFence(const QString& reply);

}  // namespace varnel::agent
