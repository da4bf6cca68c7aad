/*
 * Separates LocalStore writes by what the caller learns when the preference store refuses them.
 * Some raise a StateError with a fixed sentence, others finish as if nothing had happened, and a
 * failed backup raises so that the damaged original is not overwritten. A memory store told to
 * fail its writes plays the refusing disk. The final test lets writes succeed and checks that a
 * backup keeps values that are not text.
 */
#include "store_test_support.h"

#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "run_task.h"

#include <functional>

using varnel::storage::LocalStore;

namespace {

// A write the user asked for and the sentence they must see when the store refuses it.
struct ReportedCase {
  // Becomes part of the GoogleTest name, so it must be unique and made of letters and digits.
  const char* name;
  std::function<QCoro::Task<void>(LocalStore&)> write;
  const char* message;
};

class RefusedWrite : public ::testing::TestWithParam<ReportedCase> {};

TEST_P(RefusedWrite, RaisesAStateErrorWithTheSentence) {
  foundation::MemoryPreferenceStore prefs;
  prefs.setFailWrites(true);
  LocalStore store = test::localStoreOver(&prefs);
  try {
    test::runTask(GetParam().write(store));
    // Reached only when no error was raised; without it a silent failure would pass the test.
    ADD_FAILURE() << "the refused write reported success";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), QString::fromUtf8(GetParam().message));
  }
}

// The sessions case saves an empty map, which shows that even empty data goes to the store and has
// its refusal reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedWrite,
    ::testing::Values(ReportedCase{"privacy",
                                   [](LocalStore& s) {
                                     return s.savePrivacySettings(foundation::Json::object());
                                   },
                                   "Privacy preferences could not be saved."},
                      ReportedCase{"history", [](LocalStore& s) { return s.clearHistory(); },
                                   "Browsing history could not be cleared."},
                      ReportedCase{"searches", [](LocalStore& s) { return s.clearRecentSearches(); },
                                   "Recent searches could not be cleared."},
                      ReportedCase{"sessions", [](LocalStore& s) { return s.saveAiSessions({}); },
                                   "Local chats could not be saved."}),
    [](const auto& info) { return std::string(info.param.name); });

// These calls drop the refusal, so a caller cannot tell from them whether the data was kept.
TEST(RefusedWrite, OtherWritesIgnoreTheStoresAnswer) {
  foundation::MemoryPreferenceStore prefs;
  prefs.setFailWrites(true);
  LocalStore store = test::localStoreOver(&prefs);
  EXPECT_NO_THROW(test::runTask(store.saveTabs({})));
  EXPECT_NO_THROW(test::runTask(store.saveBookmarks({})));
  EXPECT_NO_THROW(test::runTask(store.addRecentSearch("q")));
  EXPECT_NO_THROW(test::runTask(store.setSearchEngine("bing")));
  EXPECT_NO_THROW(test::runTask(
      store.addHistory({.id = "1", .url = "u", .title = "t", .visitedAt = foundation::Time::now()})));
}

TEST(RefusedWrite, ABackupThatCannotBeWrittenIsReportedSoTheHolderLeavesTheKeyAlone) {
  foundation::MemoryPreferenceStore prefs;
  prefs.setRaw(LocalStore::kHistoryKey, "[{broken");
  prefs.setFailWrites(true);
  LocalStore store = test::localStoreOver(&prefs);
  EXPECT_THROW(test::runTask(store.backupRawValue(LocalStore::kHistoryKey)), foundation::StateError);
}

// An object, a null and a nested list, none of them the text that the tab list is stored as.
TEST(Backup, KeepsAStoredValueOfAnyJsonType) {
  for (const foundation::Json& stored :
       {foundation::Json::object(), foundation::Json(), foundation::Json::parse("[1,[2]]")}) {
    SCOPED_TRACE(stored.dump());
    foundation::MemoryPreferenceStore prefs;
    prefs.setRaw(LocalStore::kTabsKey, stored);
    LocalStore store = test::localStoreOver(&prefs);
    const QString backupKey = test::runTask(store.backupRawValue(LocalStore::kTabsKey));
    ASSERT_TRUE(prefs.contains(backupKey));
    // The backup is a copy: the original is still under its key and still fails to load until a
    // save replaces it.
    EXPECT_THROW(test::runTask(store.loadTabs()), foundation::FormatError);
    test::runTask(store.saveTabs({}));
    EXPECT_TRUE(test::runTask(store.loadTabs()).isEmpty());
    EXPECT_TRUE(prefs.contains(backupKey));
  }
}

}  // namespace
