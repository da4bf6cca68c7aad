/*
 * Publishes the vault's logins as observable state. The constructor, upsert and remove all end in
 * reload, the one place that sets the list. Because the notifier may be destroyed while a vault
 * call is pending, each coroutine holds its own vault pointer and a lifetime token, and checks the
 * token before touching the notifier again.
 */
#include "varnel/services/password_vault_notifier.h"

#include "foundation/async/spawn.h"
#include "varnel/app/secure_storage_provider.h"

#include <utility>

namespace varnel::services {

PasswordVaultNotifier::PasswordVaultNotifier(std::shared_ptr<PasswordVault> vault)
    : StateHolder(QList<VaultEntry>{}), vault_(std::move(vault)) {
  foundation::spawn(reload(vault_, this, life_.token()), QStringLiteral("Loading the password vault"));
}

QCoro::Task<void> PasswordVaultNotifier::upsert(VaultEntry entry) {
  const auto vault = vault_;
  // The token is taken before the wait, while the notifier certainly exists; afterwards it tells
  // whether this may still be used.
  const auto life = life_.token();
  co_await vault->upsert(std::move(entry));
  if (life) co_await reload(vault, this, life);
}

QCoro::Task<void> PasswordVaultNotifier::remove(QString id) {
  const auto vault = vault_;
  const auto life = life_.token();
  co_await vault->remove(std::move(id));
  if (life) co_await reload(vault, this, life);
}

QCoro::Task<void> PasswordVaultNotifier::reload(std::shared_ptr<PasswordVault> vault,
                                                PasswordVaultNotifier* self,
                                                foundation::async::LifetimeToken life) {
  // Reads are numbered as they start. If read 2 finishes first, readPublished_ becomes 2 and read
  // 1 is then dropped; if read 1 finishes first, both are published in turn.
  const quint64 read = ++self->readsStarted_;
  QList<VaultEntry> entries = co_await vault->load();
  if (!life || read < self->readPublished_) co_return;
  self->readPublished_ = read;
  self->set(std::move(entries));
}

const foundation::Provider<std::shared_ptr<PasswordVaultNotifier>> passwordVaultProvider(
    QStringLiteral("passwordVaultProvider"), [](foundation::Ref& ref) {
      return std::make_shared<PasswordVaultNotifier>(
          std::make_shared<PasswordVault>(ref.read(app::secureStorageProvider)));
    });

const foundation::FutureProvider<bool> vaultSupportedProvider(QStringLiteral("vaultSupportedProvider"),
                                                              [](foundation::Ref& ref) -> QCoro::Task<bool> {
                                                                // The vault is a local of the coroutine, so it lives
                                                                // until the answer arrives.
                                                                PasswordVault vault(
                                                                    ref.read(app::secureStorageProvider));
                                                                co_return co_await vault.isSupported();
                                                              });

}  // namespace varnel::services
