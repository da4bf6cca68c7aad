/*
 * Builds the setting for the integration tests: a folder on disk, a backend serving it, the stored
 * settings that lead the app to that backend, and the notifier under test. The constructor stores
 * the settings before it reads a provider, then waits for the client. The waiting helpers poll the
 * notifier's state while the event loop runs, since answers arrive through it.
 */
#pragma once

#include "app_container.h"
#include "event_wait.h"
#include "fake_backend.h"
#include "foundation/async/spawn.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/services/varnel_api.h"
#include "varnel/storage/local_store.h"
#include "varnel/workspace/workspace_notifier.h"
#include "varnel_core/privacy_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace test {

// The app's workspace with the real backend client, switched on and pointed at the fake backend, which
// serves a temporary folder holding src/main.js and notes.txt.
class WorkspaceSessionFixture : public ::testing::Test {
 protected:
  WorkspaceSessionFixture() {
    QDir(root_.path()).mkpath(QStringLiteral("src"));
    write(QStringLiteral("src/main.js"), "const answer = 42;\n");
    write(QStringLiteral("notes.txt"), "notes\n");
    app_.installOn(container_);
    // The lambda holds its own shared pointer to the store, so it does not depend on the fixture's
    // member.
    container_.overrideWith(varnel::app::secureStorageProvider, [secure = secure_](foundation::Ref&) {
      return std::static_pointer_cast<foundation::SecureStorage>(secure);
    });
    varnel::PrivacySettings settings;
    settings.backendEnabled = true;
    runTask(app_.prefs.setString(QString::fromLatin1(varnel::storage::LocalStore::kPrivacySettingsKey),
                                 foundation::dumpJson(settings.toMap())));
    runTask(app_.prefs.setString(QString::fromLatin1(varnel::storage::LocalStore::kBackendUrlKey),
                                 backend_.origin()));
    notifier_ = container_.read(varnel::workspace::workspaceProvider);
    // The client becomes available asynchronously, and a notifier without one ignores connect, so
    // no test may start before this.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return container_.read(varnel::services::varnelApiProvider).hasValue(); }, test::kEventWaitMs));
  }

  // Returns void because ASSERT_TRUE needs it. The content is flushed when the file object is
  // destroyed at the end.
  void write(const QString& relative, const QByteArray& content) {
    QFile file(root_.filePath(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  // A file that cannot be opened reads as empty, so a test can poll for content that is not there
  // yet.
  QByteArray read(const QString& relative) const {
    QFile file(root_.filePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Waits for the connection alone; the terminal comes up later, which waitForTerminal covers.
  void connectWorkspace() {
    foundation::spawn(notifier_->connect(), QStringLiteral("test"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return notifier_->state().connection.has_value(); }, test::kEventWaitMs));
  }
  bool waitForTerminal() {
    return QTest::qWaitFor([&] { return notifier_->state().terminalConnected; }, test::kEventWaitMs);
  }
  // More lines than asked for pass too, so the exact content is left to the caller to check.
  bool waitForLines(qsizetype count) {
    return QTest::qWaitFor([&] { return notifier_->state().terminalOutput.size() >= count; },
                           test::kEventWaitMs);
  }
  const QStringList& lines() const { return notifier_->state().terminalOutput; }

  // The order of the members matters: the backend is built from the folder's path, and destruction
  // runs backwards, so the fixture lets go of the notifier and the container before the backend
  // and the folder disappear.
  QTemporaryDir root_;
  FakeBackend backend_{root_.path()};
  AppContainer app_;
  std::shared_ptr<foundation::MemorySecureStorage> secure_ =
      std::make_shared<foundation::MemorySecureStorage>();
  foundation::ProviderContainer container_;
  std::shared_ptr<varnel::workspace::WorkspaceNotifier> notifier_;
};

}  // namespace test
