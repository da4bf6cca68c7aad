#pragma once

#include "foundation/json.h"
#include "foundation/secure_storage/secure_storage.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::services {

// The access credentials of optional backends, one per origin ("scheme://host[:port]"), kept together
// as one JSON object under one secure-storage key. Failures of the storage reach the caller.
class BackendTokenStore {
 public:
  static constexpr const char* kKey = "varnel_backend_credentials_v1";
  static constexpr qsizetype kMinLength = 32;
  static constexpr qsizetype kMaxLength = 512;

  explicit BackendTokenStore(std::shared_ptr<foundation::SecureStorage> storage);

  // The origin's credential, or nothing; a stored value that cannot be read counts as none.
  QCoro::Task<std::optional<QString>> read(QString origin) const;
  // An empty or absent credential removes the origin; otherwise it must be 32 to 512 characters
  // without white space, else foundation::FormatError "Use a valid backend credential of at least 32
  // characters." and nothing changes. When no origin is left the key is removed.
  QCoro::Task<void> save(QString origin, std::optional<QString> credential) const;

 private:
  QCoro::Task<foundation::Json> values() const;

  std::shared_ptr<foundation::SecureStorage> storage_;
};

}  // namespace varnel::services
