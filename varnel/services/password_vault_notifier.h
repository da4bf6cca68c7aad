#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "varnel/services/password_vault.h"
#include "varnel/services/vault_entry.h"

#include <QCoroTask>
#include <QList>

#include <memory>

namespace varnel::services {

// The saved logins as the screens see them: empty at first, then what the vault holds. After every
// change it reads the vault again, so it shows what is stored; a failed change leaves it as it was.
class PasswordVaultNotifier : public foundation::StateHolder<QList<VaultEntry>> {
 public:
  explicit PasswordVaultNotifier(std::shared_ptr<PasswordVault> vault);

  // The vault's change, then a reload; the change's failure reaches the caller.
  QCoro::Task<void> upsert(VaultEntry entry);
  QCoro::Task<void> remove(QString id);

 private:
  // Reads the vault and publishes the list, unless a read started later has already been published:
  // reads may finish out of order.
  static QCoro::Task<void> reload(std::shared_ptr<PasswordVault> vault, PasswordVaultNotifier* self,
                                  foundation::async::LifetimeToken life);

  std::shared_ptr<PasswordVault> vault_;
  quint64 readsStarted_ = 0;
  quint64 readPublished_ = 0;
  foundation::async::LifetimeGuard life_;
};

extern const foundation::Provider<std::shared_ptr<PasswordVaultNotifier>> passwordVaultProvider;
// Whether the keyring works on this desktop session, asked once.
extern const foundation::FutureProvider<bool> vaultSupportedProvider;

}  // namespace varnel::services
