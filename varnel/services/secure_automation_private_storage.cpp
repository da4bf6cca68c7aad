/*
 * Reads and writes one text under a fixed key through the shared secure storage.
 */
#include "varnel/services/secure_automation_private_storage.h"

namespace varnel::services {

SecureAutomationPrivateStorage::SecureAutomationPrivateStorage(
    std::shared_ptr<foundation::SecureStorage> storage)
    : storage_(std::move(storage)) {}

QCoro::Task<std::optional<QString>> SecureAutomationPrivateStorage::read() const {
  // This local copy keeps the storage alive while the coroutine waits, even if this object goes
  // away.
  const auto storage = storage_;
  co_return co_await storage->read(QString::fromLatin1(kKey));
}

QCoro::Task<> SecureAutomationPrivateStorage::write(const QString& text) const {
  const auto storage = storage_;
  co_await storage->write(QString::fromLatin1(kKey), text);
}

}  // namespace varnel::services
