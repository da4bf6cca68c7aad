/*
 * Stores a login in the real keyring through one PasswordVault, then loads and removes it through
 * others that share only the storage object.
 */
#include "varnel/services/password_vault.h"

#include "foundation/keychain/keychain_secure_storage.h"
#include "run_task.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

using varnel::services::PasswordVault;
using varnel::services::VaultEntry;

TEST(PasswordVaultKeyring, ALoginSavedByOneVaultIsReadByANewOne) {
  // With a service name of its own, the run starts from an empty vault, which the exact count of
  // one login below depends on.
  const auto keyring = std::make_shared<foundation::KeychainSecureStorage>(
      QStringLiteral("varnel-tests-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
  PasswordVault first(keyring);
  EXPECT_TRUE(test::runTask(first.isSupported()));
  test::runTask(
      first.upsert(VaultEntry{.id = QStringLiteral("1"),
                              .url = QStringLiteral("https://a.example"),
                              .username = QStringLiteral("alice"),
                              .password = QStringLiteral("pässwörd ✓"),
                              .createdAt = foundation::Time::fromMillisecondsSinceEpoch(1'700'000'000'000)}));

  PasswordVault second(keyring);
  const QList<VaultEntry> loaded = test::runTask(second.load());
  ASSERT_EQ(loaded.size(), 1);
  EXPECT_EQ(loaded[0].username, "alice");
  EXPECT_EQ(loaded[0].password, "pässwörd ✓");

  test::runTask(second.remove(QStringLiteral("1")));
  // A third vault does this load, so the removal must have reached the storage and not just the
  // state of the second.
  EXPECT_TRUE(test::runTask(PasswordVault(keyring).load()).isEmpty());
  // Clears whatever is still stored under the vault's key once its last login is gone.
  test::runTask(keyring->remove(QString::fromLatin1(PasswordVault::kKey)));
}

}  // namespace
