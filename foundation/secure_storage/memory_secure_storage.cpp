/*
 * Keeps the entries in a hash in memory and answers each request from it, after a check that
 * throws while the storage is switched off.
 */
#include "foundation/secure_storage/memory_secure_storage.h"

namespace foundation {

QCoro::Task<std::optional<QString>> MemorySecureStorage::read(const QString& key) {
  check();
  const auto found = entries_.constFind(key);
  // A missing key gives nullopt, which keeps it apart from a stored empty string.
  co_return found == entries_.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<void> MemorySecureStorage::write(const QString& key, const QString& value) {
  check();
  entries_.insert(key, value);
  co_return;
}

QCoro::Task<void> MemorySecureStorage::remove(const QString& key) {
  check();
  entries_.remove(key);
  co_return;
}

QCoro::Task<bool> MemorySecureStorage::containsKey(const QString& key) {
  check();
  co_return entries_.contains(key);
}

void MemorySecureStorage::check() const {
  if (unavailable_) {
    throw SecureStorageError(QStringLiteral("Secure storage is unavailable."));
  }
}

}  // namespace foundation
