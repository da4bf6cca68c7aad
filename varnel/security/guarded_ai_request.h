#pragma once

#include "foundation/json.h"

#include <QString>

namespace varnel::security {

// What may be sent after the data guard: the redacted prompt and the filtered, redacted context object.
struct GuardedAiRequest {
  QString prompt;
  foundation::Json context;
};

}  // namespace varnel::security
