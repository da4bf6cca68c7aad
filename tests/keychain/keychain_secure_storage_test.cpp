/*
 * Takes one entry of the real keyring through its whole life, then checks that the service name
 * keeps equal keys apart.
 */
#include "foundation/keychain/keychain_secure_storage.h"

#include "run_task.h"

#include <QUuid>

#include <gtest/gtest.h>

using foundation::KeychainSecureStorage;

namespace {

TEST(KeychainSecureStorage, WritesReadsOverwritesAndDeletesARealEntry) {
  KeychainSecureStorage storage(QStringLiteral("varnel-tests"));
  // The service name is the same on every run, so the random key is what makes sure the first read
  // finds nothing.
  const QString key = QStringLiteral("entry-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

  // A missing entry is answered as absent ("entry not found"), not as a failure.
  EXPECT_EQ(test::runTask(storage.read(key)), std::nullopt);
  EXPECT_FALSE(test::runTask(storage.containsKey(key)));

  // The accented letter and the check mark show that text outside ASCII comes back unchanged.
  test::runTask(storage.write(key, QStringLiteral("first sécret ✓")));
  EXPECT_EQ(test::runTask(storage.read(key)), QStringLiteral("first sécret ✓"));
  EXPECT_TRUE(test::runTask(storage.containsKey(key)));

  test::runTask(storage.write(key, QStringLiteral("second")));
  EXPECT_EQ(test::runTask(storage.read(key)), QStringLiteral("second"));

  test::runTask(storage.remove(key));
  EXPECT_EQ(test::runTask(storage.read(key)), std::nullopt);
  EXPECT_FALSE(test::runTask(storage.containsKey(key)));
  // Deleting what is already gone succeeds.
  test::runTask(storage.remove(key));
}

TEST(KeychainSecureStorage, EntriesOfOneServiceAreApartFromAnother) {
  KeychainSecureStorage first(QStringLiteral("varnel-tests"));
  KeychainSecureStorage second(QStringLiteral("varnel-tests-other"));
  const QString key = QStringLiteral("shared-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

  test::runTask(first.write(key, QStringLiteral("mine")));
  // Both storages use the same key, so only the differing service names can make this read come
  // back empty.
  EXPECT_EQ(test::runTask(second.read(key)), std::nullopt);
  // The real keyring outlives the test process, so the entry has to be removed by hand.
  test::runTask(first.remove(key));
}

}  // namespace
