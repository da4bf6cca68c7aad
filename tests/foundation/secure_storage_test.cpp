#include "foundation/secure_storage/memory_secure_storage.h"

#include "run_task.h"

#include <gtest/gtest.h>

using foundation::MemorySecureStorage;
using foundation::SecureStorageError;

namespace {

TEST(MemorySecureStorage, WritesReadsOverwritesAndRemoves) {
  MemorySecureStorage storage;
  const QString key = QStringLiteral("varnel_cloud_session_v2");

  EXPECT_EQ(test::runTask(storage.read(key)), std::nullopt);
  EXPECT_FALSE(test::runTask(storage.containsKey(key)));
  test::runTask(storage.write(key, QStringLiteral("first")));
  test::runTask(storage.write(key, QStringLiteral("second")));
  EXPECT_EQ(test::runTask(storage.read(key)), QStringLiteral("second"));
  EXPECT_TRUE(test::runTask(storage.containsKey(key)));
  // An empty text is a stored value, not an absent one.
  test::runTask(storage.write(QStringLiteral("empty"), QString()));
  EXPECT_EQ(test::runTask(storage.read(QStringLiteral("empty"))), QString());

  test::runTask(storage.remove(key));
  test::runTask(storage.remove(key));
  EXPECT_EQ(test::runTask(storage.read(key)), std::nullopt);
}

TEST(MemorySecureStorage, UnavailableStorageFailsEveryOperationAndChangesNothing) {
  MemorySecureStorage storage;
  test::runTask(storage.write(QStringLiteral("k"), QStringLiteral("v")));
  storage.setUnavailable(true);

  EXPECT_THROW(test::runTask(storage.read(QStringLiteral("k"))), SecureStorageError);
  EXPECT_THROW(test::runTask(storage.write(QStringLiteral("k"), QStringLiteral("w"))), SecureStorageError);
  EXPECT_THROW(test::runTask(storage.remove(QStringLiteral("k"))), SecureStorageError);
  EXPECT_THROW(test::runTask(storage.containsKey(QStringLiteral("k"))), SecureStorageError);
  try {
    test::runTask(storage.read(QStringLiteral("k")));
  } catch (const SecureStorageError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Secure storage is unavailable."));
  }

  storage.setUnavailable(false);
  EXPECT_EQ(test::runTask(storage.read(QStringLiteral("k"))), QStringLiteral("v"));
}

}  // namespace
