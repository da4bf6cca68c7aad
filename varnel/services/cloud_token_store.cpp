/*
 * Forwards reads, writes and removals of the session text to the secure storage, all under one
 * key.
 */
#include "varnel/services/cloud_token_store.h"

namespace varnel::services {

SecureCloudTokenStore::SecureCloudTokenStore(std::shared_ptr<foundation::SecureStorage> storage)
    : storage_(std::move(storage)) {}

QCoro::Task<std::optional<QString>> SecureCloudTokenStore::read() const {
  // The coroutine frame keeps its own reference, so the storage survives the suspension even if
  // this store is destroyed meanwhile.
  const auto storage = storage_;
  co_return co_await storage->read(QString::fromLatin1(kKey));
}

QCoro::Task<void> SecureCloudTokenStore::write(QString record) const {
  const auto storage = storage_;
  co_await storage->write(QString::fromLatin1(kKey), record);
}

QCoro::Task<void> SecureCloudTokenStore::remove() const {
  const auto storage = storage_;
  co_await storage->remove(QString::fromLatin1(kKey));
}

}  // namespace varnel::services
