#pragma once

#include "foundation/errors.h"

namespace varnel::security {

// A transfer to an AI service that the user's privacy switches (or the backend's own rules) do not
// allow; message() is the sentence to show. Nothing was sent.
class AiPrivacyException : public foundation::StateError {
 public:
  using StateError::StateError;
};

}  // namespace varnel::security
