/*
 * Saves a session through one GuestManager into the real keyring, reads it back through a second,
 * then logs out there and checks that a third finds no session.
 */
#include "varnel/services/guest_manager.h"

#include "foundation/keychain/keychain_secure_storage.h"
#include "foundation/preferences/memory_preference_store.h"
#include "held_store.h"
#include "run_task.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

using varnel::services::GuestManager;
using varnel::services::GuestManagerOptions;

TEST(GuestManagerKeyring, ANewManagerReadsTheSessionSavedInTheRealKeyring) {
  foundation::MemoryPreferenceStore prefs;
  test::HeldStore held(&prefs);
  // The fresh UUID in the service name gives every run its own entries, so a session left behind
  // by an earlier run can't be read here.
  const auto keyring = std::make_shared<foundation::KeychainSecureStorage>(
      QStringLiteral("varnel-tests-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
  const auto options = GuestManagerOptions{held.source(), keyring, {}, {}};

  GuestManager first(options);
  test::runTask(first.onLoginSuccess(QStringLiteral("access-token-from-sign-in"), 3600,
                                     QStringLiteral("refresh-token-from-sign-in")));
  ASSERT_EQ(first.storageError(), std::nullopt);

  // Nothing but the options links this manager to the first, so the token it holds after init has
  // to come from what they share.
  GuestManager second(options);
  test::runTask(second.init());
  EXPECT_EQ(second.accessToken(), QStringLiteral("access-token-from-sign-in"));
  EXPECT_TRUE(second.isAuthenticated());
  EXPECT_EQ(second.storageError(), std::nullopt);

  test::runTask(second.onLogout());
  GuestManager third(options);
  test::runTask(third.init());
  EXPECT_FALSE(third.hasSession());
}

}  // namespace
