#pragma once

#include "foundation/async/sleep.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "varnel/services/vault_entry.h"

#include <QString>

#include <chrono>
#include <ostream>

namespace varnel::services {
// Test failures show the entry's safe text form.
inline void PrintTo(const VaultEntry& entry, std::ostream* out) { *out << entry.toString().toStdString(); }
}  // namespace varnel::services

namespace vault_test {

// The in-memory keyring, with reads that can be made slow (so changes overlap) or failing while
// writes still work.
class ScriptedSecureStorage : public foundation::MemorySecureStorage {
 public:
  QCoro::Task<std::optional<QString>> read(const QString& key) override {
    if (failReads) throw foundation::SecureStorageError(QStringLiteral("Secure storage is unavailable."));
    // The value as it was when asked, answered late: a slow keyring.
    std::optional<QString> value = co_await MemorySecureStorage::read(key);
    if (readDelay.count() > 0) co_await foundation::async::sleep(readDelay);
    co_return value;
  }
  QCoro::Task<void> write(const QString& key, const QString& value) override {
    if (failWrites) throw foundation::SecureStorageError(QStringLiteral("Secure storage is unavailable."));
    co_await MemorySecureStorage::write(key, value);
  }

  bool failReads = false;
  bool failWrites = false;
  std::chrono::milliseconds readDelay{0};
};

inline varnel::services::VaultEntry entry(const QString& id, const QString& url, const QString& username,
                                          const QString& password = QStringLiteral("pw")) {
  return varnel::services::VaultEntry{
      .id = id,
      .url = url,
      .username = username,
      .password = password,
      .createdAt = foundation::Time::fromMillisecondsSinceEpoch(1'700'000'000'000),
  };
}

}  // namespace vault_test
