#pragma once

#include "foundation/secure_storage/secure_storage.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::services {

// The keyring entry that holds the private automation document (form profiles and drafts). Values the
// user typed into forms never go to the preference file.
class SecureAutomationPrivateStorage {
 public:
  static constexpr char kKey[] = "varnel_browser_automation_private_v1";

  explicit SecureAutomationPrivateStorage(std::shared_ptr<foundation::SecureStorage> storage);

  // The stored text, or nothing when there is none. The keyring's failures come through as they are.
  QCoro::Task<std::optional<QString>> read() const;
  QCoro::Task<> write(const QString& text) const;

 private:
  std::shared_ptr<foundation::SecureStorage> storage_;
};

}  // namespace varnel::services
