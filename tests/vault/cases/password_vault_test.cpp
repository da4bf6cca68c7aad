/*
 * Exercises a saved-login list at two levels: directly through the vault, and through the notifier
 * that a provider container builds over the same storage. A typical test plants raw JSON under the
 * vault's key, runs a vault task to its end, then compares the text left in storage or the entries
 * read back. The fixture's in-memory storage is the state they share, and its switches for slow
 * reads, failing reads and failing writes set up the overlaps and errors. The entry type's host,
 * hidden text form and map form are checked on their own, without storage.
 */
#include "event_wait.h"
#include "vault_test_support.h"

#include "foundation/clock.h"
#include "foundation/json.h"
#include "foundation/provider_container.h"
#include "run_task.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/services/password_vault.h"
#include "varnel/services/password_vault_notifier.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using varnel::services::PasswordVault;
using varnel::services::PasswordVaultNotifier;
using varnel::services::VaultEntry;
using vault_test::entry;

// The vault's own key, so tests can plant or inspect the raw text without going through the vault.
const QString kKey = QString::fromLatin1(PasswordVault::kKey);

class PasswordVaultTest : public ::testing::Test {
 protected:
  // Replaces the whole stored list. Entries go through toMap(), so the text has the same form as
  // the entry type's own stored map.
  void store(const QList<VaultEntry>& entries) {
    foundation::Json list = foundation::Json::array();
    for (const VaultEntry& e : entries) list.push_back(e.toMap());
    storeText(foundation::dumpJson(list));
  }
  void storeText(const QString& text) {
    // Clears a read failure left by an earlier step, so the vault can read what is planted here.
    storage_->failReads = false;
    // The qualified call skips the scripted override, so planting data works even while failWrites
    // is set.
    test::runTask(storage_->MemorySecureStorage::write(kKey, text));
  }
  // id:username pairs as stored, in order.
  QStringList stored() const {
    QStringList out;
    // Looks at the stored text through entries(), not the scripted read(), so neither failReads
    // nor readDelay affects the check.
    for (const auto& object : foundation::parseJson(storage_->entries().value(kKey))) {
      out.append(foundation::toQString(object["id"]) + u':' + foundation::toQString(object["username"]));
    }
    return out;
  }
  // Returns the first key with the backup prefix, or an empty string if there is none. With
  // several backups it could return an older one, so callers empty the storage first.
  QString backupKey() const {
    for (const QString& key : storage_->entries().keys()) {
      if (key.startsWith(QString::fromLatin1(PasswordVault::kBackupKeyPrefix))) return key;
    }
    return {};
  }

  // Declaration order matters here: the override refers to clock_, and vault_ is built from
  // storage_, so each must come after what it uses. The fixed time also makes the fallback
  // creation time predictable.
  foundation::FakeClock clock_{foundation::Time::fromMillisecondsSinceEpoch(1'800'000'000'000)};
  foundation::ClockOverride clockOverride_{clock_};
  std::shared_ptr<vault_test::ScriptedSecureStorage> storage_ =
      std::make_shared<vault_test::ScriptedSecureStorage>();
  PasswordVault vault_{storage_};
};

// One row of the table: change is a function rather than a task, so that it starts only after
// before has been stored.
struct ChangeCase {
  const char* name;
  QList<VaultEntry> before;
  std::function<QCoro::Task<void>(PasswordVault&)> change;
  QStringList after;
};

// An id match wins over an address and user name match. In the second row, id 9 has no match by
// id, but alice at the same address does match, so the new entry takes her place at the front.
// User names compare by case, so Alice is added beside alice.
TEST_F(PasswordVaultTest, UpsertMatchesByIdThenByAddressAndUserNameAndDeleteDropsEveryCopyOfAnId) {
  const QString a = QStringLiteral("https://a.example");
  const QString b = QStringLiteral("https://b.example");
  const ChangeCase cases[] = {
      {"an edit by id keeps its place whatever changed",
       {entry("1", a, "alice"), entry("2", b, "bob")},
       [&](PasswordVault& v) { return v.upsert(entry("1", b, "alicia")); },
       {"1:alicia", "2:bob"}},
      {"the same address and user name is replaced in place, new id included",
       {entry("1", a, "alice"), entry("2", b, "bob")},
       [&](PasswordVault& v) { return v.upsert(entry("9", a, "alice", "new")); },
       {"9:alice", "2:bob"}},
      {"the same address with another user name is added at the end",
       {entry("1", a, "alice")},
       [&](PasswordVault& v) { return v.upsert(entry("2", a, "Alice")); },
       {"1:alice", "2:Alice"}},
      {"an id shared by two entries deletes both",
       {entry("1", a, "alice"), entry("2", b, "bob"), entry("1", b, "carol")},
       [](PasswordVault& v) { return v.remove(QStringLiteral("1")); },
       {"2:bob"}},
      {"an unknown id leaves the list as it was",
       {entry("1", a, "alice")},
       [](PasswordVault& v) { return v.remove(QStringLiteral("7")); },
       {"1:alice"}},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row reuses one vault, and this overwrites the previous row's list. It works because
    // the vault goes back to storage for each change.
    store(c.before);
    test::runTask(c.change(vault_));
    EXPECT_EQ(stored(), c.after);
  }
}

TEST_F(PasswordVaultTest, AReplacedEntryTakesTheNewPasswordAndCreationTime) {
  store({entry("1", "https://a.example", "alice", "old")});
  VaultEntry replacement = entry("2", "https://a.example", "alice", "new");
  // Differs from the time that entry() fills in (1'700'000'000'000), so the last check can tell
  // the replacement's time from the old entry's.
  replacement.createdAt = foundation::Time::fromMillisecondsSinceEpoch(1'750'000'000'000);
  test::runTask(vault_.upsert(replacement));
  const QList<VaultEntry> loaded = test::runTask(vault_.load());
  ASSERT_EQ(loaded.size(), 1);
  EXPECT_EQ(loaded[0].password, "new");
  EXPECT_EQ(loaded[0].createdAt.millisecondsSinceEpoch(), 1'750'000'000'000);
}

TEST_F(PasswordVaultTest, TwoChangesStartedTogetherBothLand) {
  // The scripted read takes the value first and then waits. Without one change waiting for the
  // other, both would start from the empty list and the later write would drop the earlier login.
  storage_->readDelay = 20ms;
  bool firstDone = false;
  bool secondDone = false;
  // The lambdas are named because a coroutine lambda keeps its captures in the lambda object,
  // which must live until the coroutine ends.
  auto first = [&]() -> QCoro::Task<void> {
    co_await vault_.upsert(entry("1", "https://a.example", "alice"));
    firstDone = true;
  };
  auto second = [&]() -> QCoro::Task<void> {
    co_await vault_.upsert(entry("2", "https://b.example", "bob"));
    secondDone = true;
  };
  // A QCoro task starts running when it is called, so the second upsert is issued while the first
  // still waits for its slow read.
  auto firstTask = first();
  auto secondTask = second();
  ASSERT_TRUE(QTest::qWaitFor([&] { return firstDone && secondDone; }, test::kEventWaitMs));
  EXPECT_EQ(stored(), (QStringList{"1:alice", "2:bob"}));
}

TEST_F(PasswordVaultTest, AnUnreadableValueIsKeptUnderABackupKeyBeforeTheFirstWrite) {
  // Three kinds of damage: text that is not JSON, an object where a list is expected, and a list
  // holding a bare number. The last shows that one item of the wrong type makes the whole value
  // unreadable, even beside a good one.
  const QString damaged[] = {QStringLiteral("{not json"), QStringLiteral(R"({"id":"1"})"),
                             QStringLiteral(R"([{"id":"1","url":"https://a.example"}, 5])")};
  for (const QString& text : damaged) {
    SCOPED_TRACE(text.toStdString());
    // Empties the storage each round, so the backup found below belongs to this text. keys()
    // returns a separate list, so removing while looping is fine.
    for (const QString& key : storage_->entries().keys()) test::runTask(storage_->remove(key));
    storeText(text);
    EXPECT_TRUE(test::runTask(vault_.load()).isEmpty()) << "an unreadable vault shows as empty";
    test::runTask(vault_.upsert(entry("2", "https://b.example", "bob")));
    // The backup holds the damaged text unchanged, while the main key now holds just the new
    // login.
    EXPECT_EQ(storage_->entries().value(backupKey()), text);
    EXPECT_EQ(stored(), QStringList{"2:bob"});
  }
}

TEST_F(PasswordVaultTest, AChangeWhoseReadFailsFailsAndWritesNothing) {
  store({entry("1", "https://a.example", "alice")});
  // A failed read must not count as an empty list: the upsert would then write bob alone and lose
  // alice.
  storage_->failReads = true;
  EXPECT_THROW(test::runTask(vault_.upsert(entry("2", "https://b.example", "bob"))),
               foundation::SecureStorageError);
  EXPECT_THROW(test::runTask(vault_.remove(QStringLiteral("1"))), foundation::SecureStorageError);
  EXPECT_TRUE(test::runTask(vault_.load()).isEmpty()) << "a failed read shows as an empty vault";
  storage_->failReads = false;
  EXPECT_EQ(stored(), QStringList{"1:alice"});
  EXPECT_EQ(storage_->entries().size(), 1) << "no backup either";
}

TEST_F(PasswordVaultTest, TheProbeAsksWithoutWritingAndTurnsAnyFailureIntoUnsupported) {
  // Nothing is stored yet, so the probe looks for an entry that does not exist and still reports
  // support.
  EXPECT_TRUE(test::runTask(vault_.isSupported())) << "\"entry not found\" is an answer";
  EXPECT_TRUE(storage_->entries().isEmpty());
  storage_->setUnavailable(true);
  EXPECT_FALSE(test::runTask(vault_.isSupported()));
}

TEST_F(PasswordVaultTest, LoadingSkipsObjectsWithoutAnIdOrAddressAndReadsOtherValuesAsText) {
  // Of five objects three remain: the second has no address and the third has an empty id. The
  // number 7 becomes the text "7", and a null or absent field becomes an empty string.
  storeText(QStringLiteral(
      R"([{"id":"1","url":"https://a.example","username":"alice","password":"p","createdAt":"2024-05-01T10:00:00Z"},
          {"id":"2","username":"no address"},
          {"id":"","url":"https://c.example"},
          {"id":7,"url":"https://d.example","username":null},
          {"id":"8","url":"https://e.example","createdAt":"yesterday"}])"));
  const QList<VaultEntry> loaded = test::runTask(vault_.load());
  ASSERT_EQ(loaded.size(), 3);
  EXPECT_EQ(loaded[0].createdAt, foundation::Time::parse(u"2024-05-01T10:00:00Z"));
  EXPECT_EQ(loaded[1].id, "7");
  EXPECT_EQ(loaded[1].username, "");
  EXPECT_EQ(loaded[1].password, "");
  // "yesterday" is not a readable time, so the entry gets the current time of the fake clock
  // instead.
  EXPECT_EQ(loaded[2].createdAt.millisecondsSinceEpoch(), clock_.now().millisecondsSinceEpoch());
}

TEST(VaultEntry, HostDropsOnlyALeadingWwwAndTheTextFormHidesTheSecrets) {
  // The host comes back in lower case and without its port. An address without a scheme gives an
  // empty host, while one that cannot be parsed, such as the one with a space, comes back whole.
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"https://www.example.com/login", "example.com"}, {"https://mywww.example.com", "mywww.example.com"},
      {"http://Example.COM:8080/a", "example.com"},     {"example.com", ""},
      {"https://exa mple.com", "https://exa mple.com"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry("1", QString::fromUtf8(c.url), "u").host(), QString::fromUtf8(c.host)) << c.url;
  }
  const VaultEntry secret = entry("42", "https://a.example", "alice@example.com", "hunter2");
  EXPECT_EQ(secret.toString(), "VaultEntry(42, https://a.example, 17 chars hidden)");
}

TEST(VaultEntry, TheStoredFormRoundTrips) {
  // The spaces around the password are part of it and must survive storing.
  const VaultEntry original = entry("1", "https://a.example", "alice", "  spaces  ");
  const auto read = VaultEntry::fromMap(original.toMap());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->toMap(), original.toMap());
}

class PasswordVaultNotifierTest : public PasswordVaultTest {
 protected:
  std::unique_ptr<foundation::ProviderContainer> container() {
    auto made = std::make_unique<foundation::ProviderContainer>();
    made->overrideWith(varnel::app::secureStorageProvider,
                       [storage = storage_](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
                         return storage;
                       });
    return made;
  }
};

TEST_F(PasswordVaultNotifierTest, ALoginAddedIsStillListedWhenTheContainerIsBuiltAgain) {
  auto first = container();
  auto vault = first->read(varnel::services::passwordVaultProvider);
  test::runTask(vault->upsert(entry("1", "https://a.example", "alice")));
  EXPECT_EQ(vault->state().size(), 1);
  first.reset();

  auto second = container();
  auto reopened = second->read(varnel::services::passwordVaultProvider);
  // The list fills in after an asynchronous first read, so it may still be empty right after the
  // provider is read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return reopened->state().size() == 1; }, test::kEventWaitMs));
  EXPECT_EQ(reopened->state()[0].username, "alice");
  EXPECT_TRUE(test::runTask(second->future(varnel::services::vaultSupportedProvider)));
}

TEST_F(PasswordVaultNotifierTest, AFailedWriteFailsTheCallAndKeepsTheListShown) {
  store({entry("1", "https://a.example", "alice")});
  auto made = container();
  auto vault = made->read(varnel::services::passwordVaultProvider);
  // Waits for the first read, so that alice is on show before writes begin to fail. Reads keep
  // working, which lets both changes get as far as the write.
  ASSERT_TRUE(QTest::qWaitFor([&] { return vault->state().size() == 1; }, test::kEventWaitMs));
  storage_->failWrites = true;
  EXPECT_THROW(test::runTask(vault->upsert(entry("2", "https://b.example", "bob"))),
               foundation::SecureStorageError);
  EXPECT_THROW(test::runTask(vault->remove(QStringLiteral("1"))), foundation::SecureStorageError);
  ASSERT_EQ(vault->state().size(), 1);
  EXPECT_EQ(vault->state()[0].id, "1");
}

TEST_F(PasswordVaultNotifierTest, ASlowFirstReadDoesNotOverwriteTheListReadAfterAChange) {
  storage_->readDelay = 40ms;
  auto made = container();
  auto vault = made->read(varnel::services::passwordVaultProvider);
  // The first read has already taken the empty list and is waiting out its 40 ms; the change below
  // reads and writes without delay.
  storage_->readDelay = 0ms;
  test::runTask(vault->upsert(entry("1", "https://a.example", "alice")));
  ASSERT_EQ(vault->state().size(), 1);
  // Twice the first read's delay, so its outdated empty list has arrived by the time of the check.
  QTest::qWait(80);
  EXPECT_EQ(vault->state().size(), 1) << "the first read began before the change and is outdated";
}

}  // namespace
