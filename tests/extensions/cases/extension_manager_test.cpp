/*
 * Runs the extension manager against a real preference file in a temporary folder, so that what
 * survives a restart can be read back from disk. The fixture stacks a file store, a store that can
 * hold back a read, and the manager on top; a restart builds all three again over the same file.
 * The cases change the list through the manager, wait for the task to end, and then look at the
 * state, the stored keys or the raw file text.
 */
#include "event_wait.h"
#include "held_store.h"

#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/preferences/file_preference_store.h"
#include "run_task.h"
#include "temp_dir.h"
#include "varnel/app/built_in_extensions.h"
#include "varnel/app/extension_manager_notifier.h"
#include "varnel/storage/local_store.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::ExtensionManifest;
using varnel::VarnelExtension;
using varnel::app::BuiltInExtensions;
using varnel::app::ExtensionManagerNotifier;
using varnel::storage::LocalStore;

const QString kNight = BuiltInExtensions::kNightTintId;

// The name can be given so that a second manifest may share an id and still be told apart from the
// first.
ExtensionManifest userManifest(const QString& id, const QString& name = QStringLiteral("Mine")) {
  return ExtensionManifest{.id = id,
                           .name = name,
                           .version = QStringLiteral("1.0.0"),
                           .author = QStringLiteral("You"),
                           .hostPermissions = {QStringLiteral("example.com")},
                           .contentScript = QStringLiteral("document.title = 'x';")};
}

QStringList ids(const QList<VarnelExtension>& list) {
  QStringList out;
  // Each entry is the id with + for on or - for off, so "user.1-" is a user extension that is
  // switched off.
  for (const VarnelExtension& e : list) out.append(e.manifest.id + QChar(e.enabled ? u'+' : u'-'));
  return out;
}

// The manager over a real preference file; a restart opens the file again with a new store and manager.
class ExtensionManagerTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    restart();
  }

  // With `hold`, the new manager's first read waits until the test releases it.
  ExtensionManagerNotifier& restart(bool hold = false) {
    // Taken down from the top: held_ was built on a raw pointer to the store in prefs_, and the
    // manager on held_'s source, so each has to go before what it rests on is replaced.
    manager_.reset();
    held_.reset();
    prefs_ = std::make_unique<foundation::FilePreferenceStore>(path(QStringLiteral("prefs.json")));
    held_ = std::make_unique<test::HeldStore>(prefs_.get());
    // Set before start() builds the manager, so that its first read cannot get through ahead of
    // the hold.
    if (hold) held_->holdNext();
    return start();
  }
  ExtensionManagerNotifier& start() {
    manager_ = std::make_unique<ExtensionManagerNotifier>(std::make_shared<LocalStore>(held_->source()));
    return *manager_;
  }
  ExtensionManagerNotifier& loaded() {
    test::runTask(manager_->loaded());
    return *manager_;
  }
  // The raw text lets a test compare the file before and after a change that should write nothing.
  // A file that cannot be opened reads as an empty string.
  QString file() const {
    QFile f(path(QStringLiteral("prefs.json")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  std::optional<QString> stored(const char* key) { return prefs_->getString(QString::fromLatin1(key)); }
  QString backupOf(const char* key) {
    // The backup's key is the original key, a dot and something more, so only the part up to the
    // dot is compared. The original key itself has no such dot and is not taken for a backup.
    for (const QString& k : prefs_->keys()) {
      if (k.startsWith(QString::fromLatin1(key) + u'.')) return prefs_->getString(k).value_or(QString());
    }
    return {};
  }

  foundation::FakeClock clock_{foundation::Time::fromLocal({2024, 5, 1, 9, 0, 0, 0})};
  foundation::ClockOverride clockOverride_{clock_};
  // Members are destroyed in reverse, so the manager goes first and the file store last, the same
  // order restart() keeps. The clock override above outlasts all three.
  std::unique_ptr<foundation::FilePreferenceStore> prefs_;
  std::unique_ptr<test::HeldStore> held_;
  std::unique_ptr<ExtensionManagerNotifier> manager_;
};

TEST_F(ExtensionManagerTest, AFirstStartListsTheThreeBuiltInsOffAndWritesNothing) {
  // Replaces the manager SetUp made with one whose first read is held, so the state before that
  // read can be seen.
  restart(true);
  EXPECT_TRUE(manager_->state().isEmpty()) << "empty until the stored list is read";
  held_->release();
  const QList<VarnelExtension> list = loaded().state();
  EXPECT_EQ(ids(list),
            (QStringList{"varnel.night-tint-", "varnel.highlight-links-", "varnel.autoplay-guard-"}));
  for (const VarnelExtension& e : list) {
    EXPECT_TRUE(e.manifest.builtIn);
    // The fake clock stands in May 2024, so this date cannot have come from it: built-ins carry a
    // fixed one.
    EXPECT_EQ(e.installedAt.toIso8601(), "2025-01-01T00:00:00.000Z");
  }
  EXPECT_FALSE(stored(LocalStore::kExtensionStateKey));
  EXPECT_FALSE(stored(LocalStore::kCustomExtensionsKey));
}

TEST_F(ExtensionManagerTest, ABuiltInSwitchedOnStaysOnAfterARestartAndIsNeverStoredAsAUserExtension) {
  test::runTask(loaded().setEnabled(kNight, true));
  restart();
  EXPECT_EQ(ids(loaded().state()).first(), "varnel.night-tint+");
  // Switching a built-in writes the user list too, as an empty array, where a first start leaves
  // the key absent.
  EXPECT_EQ(stored(LocalStore::kCustomExtensionsKey), "[]");
}

TEST_F(ExtensionManagerTest, AUserExtensionIsAddedOnAndLastAndADuplicateIdChangesNothing) {
  EXPECT_TRUE(test::runTask(loaded().addCustom(userManifest(QStringLiteral("user.1")))));
  EXPECT_EQ(ids(manager_->state()).last(), "user.1+");
  const QString before = file();
  // An id is refused when a user extension holds it, even under another name, and also when a
  // built-in does. The size of 4 below is the three built-ins and user.1.
  EXPECT_FALSE(
      test::runTask(manager_->addCustom(userManifest(QStringLiteral("user.1"), QStringLiteral("Other")))));
  EXPECT_FALSE(test::runTask(manager_->addCustom(userManifest(kNight))));
  EXPECT_EQ(manager_->state().size(), 4);
  EXPECT_EQ(file(), before);

  test::runTask(manager_->setEnabled(QStringLiteral("user.1"), false));
  restart();
  const QList<VarnelExtension> after = loaded().state();
  EXPECT_EQ(ids(after).last(), "user.1-");
  EXPECT_EQ(after.last().manifest.name, "Mine");
  EXPECT_FALSE(after.last().manifest.builtIn);
}

TEST_F(ExtensionManagerTest, RemovalDropsOnlyUserExtensionsAndSurvivesARestart) {
  test::runTask(loaded().addCustom(userManifest(QStringLiteral("user.1"))));
  const QString before = file();
  test::runTask(manager_->remove(kNight));
  test::runTask(manager_->remove(QStringLiteral("user.unknown")));
  EXPECT_EQ(manager_->state().size(), 4);
  EXPECT_EQ(file(), before) << "nothing was written";
  test::runTask(manager_->remove(QStringLiteral("user.1")));
  restart();
  EXPECT_EQ(loaded().state().size(), 3);
}

TEST_F(ExtensionManagerTest, AChangeMadeBeforeTheFirstReadWaitsForItInsteadOfWritingOverTheStoredList) {
  test::runTask(loaded().addCustom(userManifest(QStringLiteral("user.1"))));
  restart(true);
  bool done = false;
  // The lambda is kept in a named variable because the coroutine reaches its captures through the
  // lambda object, which must still exist when the hold is released.
  auto change = [&]() -> QCoro::Task<void> {
    co_await manager_->setEnabled(kNight, true);
    done = true;
  };
  auto running = change();
  QTest::qWait(20);
  EXPECT_FALSE(done);
  held_->release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, test::kEventWaitMs));
  // A change applied to the still empty list would have lost user.1 here and in the file, which
  // the restart below reads again.
  EXPECT_EQ(ids(manager_->state()), (QStringList{"varnel.night-tint+", "varnel.highlight-links-",
                                                 "varnel.autoplay-guard-", "user.1+"}));
  restart();
  EXPECT_EQ(ids(loaded().state()).last(), "user.1+");
}

TEST_F(ExtensionManagerTest, StoredValuesThatCannotBeReadAreCopiedAsideBeforeTheFirstWrite) {
  // The two values are unusable in different ways: this one is not valid JSON, as its closing
  // bracket is missing, while the "[true]" below parses but has the wrong shape.
  ASSERT_TRUE(test::runTask(prefs_->setString(QString::fromLatin1(LocalStore::kCustomExtensionsKey),
                                              QStringLiteral("[{\"name\":1}"))));
  ASSERT_TRUE(test::runTask(
      prefs_->setString(QString::fromLatin1(LocalStore::kExtensionStateKey), QStringLiteral("[true]"))));
  // The manager from SetUp was built before these values were stored, so a new one is needed to
  // meet them.
  restart();
  EXPECT_EQ(loaded().state().size(), 3);
  test::runTask(manager_->setEnabled(kNight, true));
  EXPECT_EQ(backupOf(LocalStore::kCustomExtensionsKey), "[{\"name\":1}");
  EXPECT_EQ(backupOf(LocalStore::kExtensionStateKey), "[true]");
  restart();
  EXPECT_EQ(ids(loaded().state()).first(), "varnel.night-tint+");
}

}  // namespace
