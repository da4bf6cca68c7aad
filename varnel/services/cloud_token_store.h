#pragma once

#include "foundation/secure_storage/secure_storage.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::services {

// The signed-in session record (JSON text with "access_token", "refresh_token" and, when known,
// "expires_at") under one secure-storage key. Failures of the storage reach the caller.
class SecureCloudTokenStore {
 public:
  static constexpr const char* kKey = "varnel_cloud_session_v2";

  explicit SecureCloudTokenStore(std::shared_ptr<foundation::SecureStorage> storage);

  QCoro::Task<std::optional<QString>> read() const;
  QCoro::Task<void> write(QString record) const;
  QCoro::Task<void> remove() const;

 private:
  std::shared_ptr<foundation::SecureStorage> storage_;
};

}  // namespace varnel::services
