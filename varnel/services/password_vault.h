#pragma once

#include "foundation/async/write_chain.h"
#include "foundation/secure_storage/secure_storage.h"
#include "varnel/services/vault_entry.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace varnel::services {

// The saved logins, kept as one JSON list under one key of the desktop keyring and never anywhere else.
//
// Changes run one after another, each reading what the one before it wrote, so two changes started
// together both land. A change never writes over what it could not read: when the keyring cannot be
// read it fails and writes nothing, and a stored value that is not a list of objects is first copied to
// a backup key of its own.
class PasswordVault {
 public:
  static constexpr const char* kKey = "varnel_vault_v1";
  // Only ever asked about, never written: whether the keyring answers at all.
  static constexpr const char* kProbeKey = "varnel_vault_probe";
  static constexpr const char* kBackupKeyPrefix = "varnel_vault_v1.unreadable-";

  explicit PasswordVault(std::shared_ptr<foundation::SecureStorage> storage);

  // The stored logins in stored order; an unavailable keyring or an unreadable value gives none.
  QCoro::Task<QList<VaultEntry>> load();
  // Replaces the login with the entry's id, else the one with the same address and user name, in its
  // place; appends the entry when neither exists. Storage failures reach the caller.
  QCoro::Task<void> upsert(VaultEntry entry);
  // Removes every login with that id.
  QCoro::Task<void> remove(QString id);
  // Whether the keyring answers: a question that is answered, yes or no, means the vault works here.
  QCoro::Task<bool> isSupported();

 private:
  using Change = std::function<QList<VaultEntry>(QList<VaultEntry>)>;

  QCoro::Task<void> enqueue(Change change);
  static QCoro::Task<void> apply(std::shared_ptr<foundation::SecureStorage> storage, Change change);

  std::shared_ptr<foundation::SecureStorage> storage_;
  foundation::async::WriteChain writes_;
};

}  // namespace varnel::services
