#pragma once

#include "foundation/json.h"
#include "foundation/time.h"

#include <QString>

#include <optional>

namespace varnel::services {

// The stored form of a signed-in session: the tokens and, when known, the access token's expiry.
struct CloudSessionRecord {
  std::optional<QString> accessToken;
  std::optional<QString> refreshToken;
  std::optional<foundation::Time> expiresAt;

  // {"access_token", "refresh_token" (null when none), "expires_at" (UTC, only when known)}.
  foundation::Json toJson() const;
  // The tokens must be texts or null; "expires_at" of any JSON type is read as text and gives no
  // expiry when it is not a time. Raises foundation::FormatError for anything else.
  static CloudSessionRecord fromJson(const foundation::Json& json);
};

}  // namespace varnel::services
