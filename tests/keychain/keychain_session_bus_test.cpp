#include "foundation/keychain/keychain_secure_storage.h"

#include "event_wait.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using foundation::KeychainSecureStorage;

constexpr char kFolderVariable[] = "VARNEL_TEST_BUSLESS_FOLDER";

// Without a session bus in the environment, the keyring library starts one (D-Bus autolaunch) with
// dbus-launch, a program of its own. This stand-in says it started, then waits until the test lets it go
// (or gives up after a while) and finds no bus.
constexpr char kSlowDbusLaunch[] = R"(#!/bin/sh
folder=$(dirname "$0")
touch "$folder/started"
for i in $(seq 200); do
  [ -e "$folder/go" ] && exit 1
  sleep 0.05
done
touch "$folder/gave-up"
exit 1
)";

// Run only as the child of the test below, in an environment without a session bus.
TEST(KeychainWithoutSessionBusChild, ReadsWhileTheBusIsBeingLookedFor) {
  const QString folder = qEnvironmentVariable(kFolderVariable);
  if (folder.isEmpty()) GTEST_SKIP() << "runs only as the child of the session bus test";
  KeychainSecureStorage storage(QStringLiteral("varnel-tests"));
  auto reading = storage.read(QStringLiteral("entry"));
  // The UI thread goes on turning while the bus is looked for: it sees the stand-in start and lets it go.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder + QStringLiteral("/started")); },
                              test::kEventWaitMs));
  QFile(folder + QStringLiteral("/go")).open(QIODevice::WriteOnly);
  EXPECT_THROW(test::runTask(std::move(reading)), foundation::SecureStorageError);
  // Later operations know there is no bus: nothing looks for one again.
  QFile::remove(folder + QStringLiteral("/started"));
  EXPECT_THROW(test::runTask(storage.read(QStringLiteral("entry"))), foundation::SecureStorageError);
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/started")));
}

TEST(KeychainWithoutSessionBus, LookingForTheBusNeverHoldsTheUiThread) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QFile launcher(folder.filePath(QStringLiteral("dbus-launch")));
  ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
  launcher.write(kSlowDbusLaunch);
  launcher.close();
  launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  // The library autolaunches only for an X11 display; the stand-in never talks to it.
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
  environment.insert(QStringLiteral("PATH"),
                     folder.path() + u':' + environment.value(QStringLiteral("PATH")));
  environment.insert(QString::fromLatin1(kFolderVariable), folder.path());
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=KeychainWithoutSessionBusChild.*")});
  ASSERT_TRUE(child.waitForFinished(60'000));
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("gave-up")))) << "the UI thread waited for it";
}

}  // namespace
