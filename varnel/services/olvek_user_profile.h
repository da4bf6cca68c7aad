#pragma once

#include "foundation/json.h"

#include <QString>

namespace varnel::services {

// The signed-in account as the identity service describes it.
struct OlvekUserProfile {
  QString email;
  QString displayName;
  QString plan;

  // Reads the profile answer: the name from "profile"."full_name", "full_name" or "username" (else
  // "OLVEK User"), the plan from "plan", "profile"."tier" or "tier" (else "free"). A field of another
  // JSON type than text, or a "profile" that is not an object, raises foundation::FormatError.
  static OlvekUserProfile fromJson(const foundation::Json& answer);
};

}  // namespace varnel::services
