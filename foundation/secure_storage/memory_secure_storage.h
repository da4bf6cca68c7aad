#pragma once

#include "foundation/secure_storage/secure_storage.h"

#include <QHash>

namespace foundation {

// Secure storage for tests: a map in memory, with a switch that makes the keyring unavailable.
class MemorySecureStorage : public SecureStorage {
 public:
  QCoro::Task<std::optional<QString>> read(const QString& key) override;
  QCoro::Task<void> write(const QString& key, const QString& value) override;
  QCoro::Task<void> remove(const QString& key) override;
  QCoro::Task<bool> containsKey(const QString& key) override;

  // While set, every operation fails with SecureStorageError and nothing changes.
  void setUnavailable(bool unavailable) { unavailable_ = unavailable; }
  const QHash<QString, QString>& entries() const { return entries_; }

 private:
  void check() const;

  QHash<QString, QString> entries_;
  bool unavailable_ = false;
};

}  // namespace foundation
