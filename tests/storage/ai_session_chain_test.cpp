/*
 * Checks that saves and clears of AI sessions run one after another in the order they were called,
 * even from two LocalStore objects over one preference store, and that a failed step does not
 * block the next. QCoro tasks start when they are called, so the order of the calls counts and not
 * the order in which the tests await them. Delays keep a first step unfinished while a second is
 * called. The last tests cover a damaged stored value, which must be copied aside before a save
 * replaces it.
 */
#include "store_test_support.h"

#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "run_task.h"

#include <QCoroTask>

#include <chrono>

using namespace std::chrono_literals;
using varnel::storage::AiSessionMap;
using varnel::storage::LocalStore;

namespace {

// Text writes are refused (the value still lands in memory, as when the disk refuses); removals work.
class RefusingTextWrites : public foundation::MemoryPreferenceStore {
 public:
  // The value is stored first and the refusal returned afterwards, so a later clear still has
  // something to remove.
  QCoro::Task<bool> setString(const QString& key, const QString& value) override {
    co_await MemoryPreferenceStore::setString(key, value);
    co_return false;
  }
};

// The keys are added in the order in which the round-trip test expects them in the stored text,
// turns before pageUrl.
AiSessionMap sessions() {
  foundation::Json session = foundation::Json::object();
  session["turns"] = foundation::Json::array();
  session["pageUrl"] = "https://a.example/";
  return AiSessionMap{{"tab-1", session}};
}

QString storedSessions(const foundation::PreferenceStore& prefs) {
  return prefs.getString(LocalStore::kAiSessionsKey).value_or(QString());
}

TEST(AiSessionChain, SessionsRoundTripUnchanged) {
  foundation::MemoryPreferenceStore prefs;
  LocalStore store = test::localStoreOver(&prefs);
  test::runTask(store.saveAiSessions(sessions()));
  EXPECT_EQ(storedSessions(prefs), QString(R"({"tab-1":{"turns":[],"pageUrl":"https://a.example/"}})"));
  EXPECT_EQ(test::runTask(store.loadAiSessions()), sessions());
}

TEST(AiSessionChain, AClearCalledAfterASlowSaveRunsAfterItAcrossInstances) {
  foundation::MemoryPreferenceStore prefs;
  LocalStore slow = test::localStoreOver(&prefs, 80ms);
  LocalStore fast = test::localStoreOver(&prefs);
  QCoro::Task<void> save = slow.saveAiSessions(sessions());
  QCoro::Task<void> clear = fast.clearAiSessions();
  // The clear is awaited first although it was called second. If it did not wait for the slow
  // save, that save would write afterwards and the key would still be there at the end.
  test::runTask(std::move(clear));
  test::runTask(std::move(save));
  EXPECT_FALSE(prefs.contains(LocalStore::kAiSessionsKey));
}

TEST(AiSessionChain, AQueuedSaveReadsTheStoredSwitchWhenItRuns) {
  foundation::MemoryPreferenceStore prefs;
  LocalStore slow = test::localStoreOver(&prefs, 80ms);
  LocalStore fast = test::localStoreOver(&prefs);
  QCoro::Task<void> save = slow.saveAiSessions(sessions());
  foundation::Json privacy = foundation::Json::object();
  privacy["rememberAiChats"] = false;
  // The switch goes off after the save was called but before it does its work, so a save that read
  // the switch at call time would still write.
  test::runTask(fast.savePrivacySettings(privacy));
  // Counted after the privacy write, so an equal count at the end shows that the save wrote
  // nothing.
  const int writesBefore = prefs.writeCount();
  test::runTask(std::move(save));
  EXPECT_FALSE(prefs.contains(LocalStore::kAiSessionsKey));
  EXPECT_EQ(prefs.writeCount(), writesBefore);
}

TEST(AiSessionChain, AnAbsentOrUnreadablePrivacyValueCountsAsRemembering) {
  foundation::MemoryPreferenceStore prefs;
  LocalStore store = test::localStoreOver(&prefs);
  test::runTask(store.saveAiSessions(sessions()));
  EXPECT_TRUE(prefs.contains(LocalStore::kAiSessionsKey));
  test::runTask(store.clearAiSessions());
  // The text stops after the colon and cannot be parsed. Only a readable false holds a save back,
  // so this one must go through.
  prefs.setRaw(LocalStore::kPrivacySettingsKey, "{\"rememberAiChats\":");
  test::runTask(store.saveAiSessions(sessions()));
  EXPECT_TRUE(prefs.contains(LocalStore::kAiSessionsKey));
}

TEST(AiSessionChain, AFailedSaveReachesOnlyItsCallerAndTheNextStepStillRuns) {
  RefusingTextWrites prefs;
  // The delay keeps the save in flight while the clear is queued behind it.
  prefs.setWriteDelay(30ms);
  LocalStore store = test::localStoreOver(&prefs);
  QCoro::Task<void> save = store.saveAiSessions(sessions());
  QCoro::Task<void> clear = store.clearAiSessions();
  try {
    test::runTask(std::move(save));
    ADD_FAILURE() << "the refused save reported success";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), "Local chats could not be saved.");
  }
  EXPECT_NO_THROW(test::runTask(std::move(clear)));
  // The refused save left its value in memory, so a missing key proves that the clear really ran.
  EXPECT_FALSE(prefs.contains(LocalStore::kAiSessionsKey));
}

TEST(AiSessionChain, ARefusedClearIsReported) {
  foundation::MemoryPreferenceStore prefs;
  LocalStore store = test::localStoreOver(&prefs);
  // Nothing is stored here, yet the refused removal must still reach the caller.
  prefs.setFailWrites(true);
  try {
    test::runTask(store.clearAiSessions());
    ADD_FAILURE() << "the refused clear reported success";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), "Local chats could not be cleared.");
  }
}

}  // namespace

namespace {

TEST(AiSessionChain, AnUnreadableStoredValueIsKeptAsideBeforeASaveThatAsksForItReplacesIt) {
  constexpr auto kKeepAside = LocalStore::UnreadableSessions::keepAside;
  // One object with a single bad entry, one text cut short and one list where an object belongs:
  // each counts as unreadable as a whole.
  for (const char* damaged : {R"({"t1":{"turns":[]},"t2":"not an object"})", "{cut", "[]"}) {
    foundation::MemoryPreferenceStore prefs;
    prefs.setRaw(LocalStore::kAiSessionsKey, damaged);
    LocalStore store = test::localStoreOver(&prefs);
    test::runTask(store.saveAiSessions(sessions(), kKeepAside));
    // The second save finds the readable value left by the first, so it must not add another
    // backup.
    test::runTask(store.saveAiSessions(sessions(), kKeepAside));
    QStringList backups;
    for (const QString& key : prefs.keys()) {
      if (key.startsWith(QString::fromLatin1(LocalStore::kAiSessionsKey) + u'.')) backups << key;
    }
    ASSERT_EQ(backups.size(), 1) << damaged;
    EXPECT_EQ(prefs.getString(backups.front()), QString::fromUtf8(damaged));
    EXPECT_EQ(test::runTask(store.loadAiSessions()), sessions());
  }
}

TEST(AiSessionChain, AStoredValueThatCannotBeKeptAsideIsNotSavedOver) {
  foundation::MemoryPreferenceStore prefs;
  prefs.setRaw(LocalStore::kAiSessionsKey, "{cut");
  prefs.setFailWrites(true);
  LocalStore store = test::localStoreOver(&prefs);
  EXPECT_THROW(test::runTask(store.saveAiSessions(sessions(), LocalStore::UnreadableSessions::keepAside)),
               foundation::StateError);
  // The copy could not be written, so the damaged text has to stay where it is; replacing it would
  // lose the only one.
  EXPECT_EQ(prefs.getString(LocalStore::kAiSessionsKey), QStringLiteral("{cut"));
}

}  // namespace
