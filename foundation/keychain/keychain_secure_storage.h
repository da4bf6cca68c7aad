#pragma once

#include "foundation/secure_storage/secure_storage.h"

#include <QString>

namespace foundation {

// Secure storage in the desktop keyring (Secret Service) through QtKeychain. It never falls back to
// a clear-text file: without a keyring every operation fails.
class KeychainSecureStorage : public SecureStorage {
 public:
  explicit KeychainSecureStorage(QString service = QStringLiteral("varnel"));

  QCoro::Task<std::optional<QString>> read(const QString& key) override;
  QCoro::Task<void> write(const QString& key, const QString& value) override;
  QCoro::Task<void> remove(const QString& key) override;
  QCoro::Task<bool> containsKey(const QString& key) override;
  void warmUp() override;

 private:
  QString service_;
};

}  // namespace foundation
