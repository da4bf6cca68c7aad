/*
 * Checks the notifiers that hold bookmarks, profiles, the reading list and history in memory and
 * write them through LocalStore. Each test builds its notifier on an in-memory preference store,
 * then compares the published state with the stored JSON. Held reads, delayed writes and refused
 * writes expose the ordering rules: a change waits for the first load, and unreadable data is
 * backed up before it is replaced. A fake clock makes the timestamps exact.
 */
#include "held_store.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/preferences/memory_preference_store.h"
#include "run_task.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/history_notifier.h"
#include "varnel/app/profile_notifier.h"
#include "varnel/app/reading_list_notifier.h"
#include "varnel/storage/local_store.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using varnel::Bookmark;
using varnel::BrowserProfile;
using varnel::HistoryEntry;
using varnel::ReadingListItem;
using varnel::storage::LocalStore;

QString key(const char* name) { return QString::fromLatin1(name); }

// Member order matters: the clock override refers to clock_ and the held store points at prefs_,
// so both must be built earlier and destroyed later.
class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest()
      : clock_(foundation::Time::fromMillisecondsSinceEpoch(1'700'000'000'000)),
        clockOverride_(clock_),
        held_(&prefs_),
        store_(std::make_shared<LocalStore>(held_.source())) {}

  Bookmark bookmark(const QString& id, const QString& url, const QString& title,
                    std::optional<QString> folder = std::nullopt) const {
    return Bookmark{
        .id = id, .url = url, .title = title, .folderId = std::move(folder), .createdAt = clock_.now()};
  }
  // Reads the stored JSON directly, past the notifier, so a test sees what was really written. A
  // missing key and an empty array both give an empty list.
  QStringList storedField(const char* storeKey, const char* field) const {
    QStringList out;
    const auto text = prefs_.getString(key(storeKey));
    if (!text) return out;
    for (const auto& object : foundation::parseJson(*text))
      out.append(QString::fromStdString(object[field].get<std::string>()));
    return out;
  }
  // Finds a backup by its name, which starts with the original key and goes on after it. Returns
  // an empty string if there is none.
  QString backupKeyOf(const char* name) const {
    for (const QString& stored : prefs_.keys()) {
      if (stored != key(name) && stored.startsWith(key(name))) return stored;
    }
    return {};
  }

  foundation::FakeClock clock_;
  foundation::ClockOverride clockOverride_;
  foundation::MemoryPreferenceStore prefs_;
  test::HeldStore held_;
  std::shared_ptr<LocalStore> store_;
};

TEST_F(LibraryTest, AddingAKnownUrlMergesIntoTheExistingBookmark) {
  varnel::app::BookmarkNotifier bookmarks(store_);
  test::runTask(bookmarks.addBookmark(bookmark("1", "https://a.test/", "A", QStringLiteral("Work"))));
  test::runTask(bookmarks.addBookmark(bookmark("2", "https://b.test/", "B")));
  clock_.advance(1h);
  // A blank title and an absent folder carry no information, so the merge keeps "A" and "Work".
  test::runTask(bookmarks.addBookmark(bookmark("3", "https://a.test/", "  ")));
  ASSERT_EQ(bookmarks.state().size(), 2);
  EXPECT_EQ(bookmarks.state()[0].title, QStringLiteral("A"));
  EXPECT_EQ(bookmarks.state()[0].folderId, QStringLiteral("Work"));

  // A real title replaces the old one, but the id, folder and creation time stay with the first
  // bookmark. The clock has moved 1 h since, hence the subtraction below.
  test::runTask(bookmarks.addBookmark(bookmark("4", "https://a.test/", "New A")));
  const Bookmark merged = bookmarks.state()[0];
  EXPECT_EQ(merged.id, QStringLiteral("1"));
  EXPECT_EQ(merged.title, QStringLiteral("New A"));
  EXPECT_EQ(merged.folderId, QStringLiteral("Work"));
  EXPECT_EQ(merged.createdAt, clock_.now() - 1h);
  EXPECT_EQ(storedField(LocalStore::kBookmarksKey, "id"), (QStringList{"1", "2"}));
}

TEST_F(LibraryTest, UrlsAreComparedExactly) {
  varnel::app::BookmarkNotifier bookmarks(store_);
  test::runTask(bookmarks.addBookmark(bookmark("1", "https://a.test", "A")));
  test::runTask(bookmarks.addBookmark(bookmark("2", "https://a.test/", "A slash")));
  // No normalisation takes place: a trailing slash or different letter case makes another
  // bookmark, so all three are kept.
  test::runTask(bookmarks.addBookmark(bookmark("3", "HTTPS://A.TEST", "A upper")));
  EXPECT_EQ(bookmarks.state().size(), 3);
  EXPECT_TRUE(bookmarks.isBookmarked(QStringLiteral("https://a.test/")));
  EXPECT_FALSE(bookmarks.isBookmarked(QStringLiteral("https://a.test/x")));
}

TEST_F(LibraryTest, EditsMayDuplicateAUrlAndRemoveByUrlTakesAll) {
  varnel::app::BookmarkNotifier bookmarks(store_);
  test::runTask(bookmarks.addBookmark(bookmark("1", "https://a.test/", "A")));
  test::runTask(bookmarks.addBookmark(bookmark("2", "https://b.test/", "B")));
  // Merging by URL applies to adding, not to editing, so two bookmarks now share one URL. The
  // update after it names an unknown id and is ignored instead of being added.
  test::runTask(bookmarks.updateBookmark(bookmark("2", "https://a.test/", "B now A")));
  test::runTask(bookmarks.updateBookmark(bookmark("missing", "https://c.test/", "C")));
  EXPECT_EQ(bookmarks.state().size(), 2);
  test::runTask(bookmarks.removeByUrl(QStringLiteral("https://a.test/")));
  EXPECT_TRUE(bookmarks.state().isEmpty());
  EXPECT_TRUE(storedField(LocalStore::kBookmarksKey, "id").isEmpty());
}

TEST_F(LibraryTest, ChangeMadeWhileLoadingWaitsAndKeepsTheStoredList) {
  test::runTask(store_->saveBookmarks({bookmark("1", "https://a.test/", "A")}));
  // The hold is set before the notifier exists, so that it catches the notifier's own first load.
  // If the add did not wait for that load, it would write a list without bookmark 1.
  held_.holdNext();
  varnel::app::BookmarkNotifier bookmarks(store_);
  auto adding = bookmarks.addBookmark(bookmark("2", "https://b.test/", "B"));
  EXPECT_EQ(storedField(LocalStore::kBookmarksKey, "id"), QStringList{"1"});
  held_.release();
  test::runTask(std::move(adding));
  EXPECT_EQ(bookmarks.state().size(), 2);
  EXPECT_EQ(storedField(LocalStore::kBookmarksKey, "id"), (QStringList{"1", "2"}));
}

TEST_F(LibraryTest, QuickChangesAfterTheLoadBuildOnEachOther) {
  varnel::app::BookmarkNotifier bookmarks(store_);
  test::runTask(bookmarks.ready());
  // Slow writes let the second change start while the first is still being saved. It must build on
  // the published state, or its write would drop bookmark 1.
  prefs_.setWriteDelay(10ms);
  auto first = bookmarks.addBookmark(bookmark("1", "https://a.test/", "A"));
  auto second = bookmarks.addBookmark(bookmark("2", "https://b.test/", "B"));
  // Published before any wait.
  EXPECT_EQ(bookmarks.state().size(), 2);
  test::runTask(std::move(first));
  test::runTask(std::move(second));
  EXPECT_EQ(storedField(LocalStore::kBookmarksKey, "id"), (QStringList{"1", "2"}));
}

TEST_F(LibraryTest, UnreadableStoredBookmarksAreBackedUpBeforeTheyAreReplaced) {
  // The id is a number where a string is expected, so the list cannot be read. Loading reports
  // this and leaves the stored text as it is; the backup is made by the first change.
  prefs_.setRaw(key(LocalStore::kBookmarksKey), R"([{"id":1}])");
  varnel::app::BookmarkNotifier bookmarks(store_);
  EXPECT_THROW(test::runTask(bookmarks.ready()), foundation::FormatError);
  EXPECT_TRUE(bookmarks.state().isEmpty());
  EXPECT_EQ(prefs_.getString(key(LocalStore::kBookmarksKey)), QStringLiteral(R"([{"id":1}])"));

  test::runTask(bookmarks.addBookmark(bookmark("2", "https://b.test/", "B")));
  const QString backup = backupKeyOf(LocalStore::kBookmarksKey);
  ASSERT_FALSE(backup.isEmpty());
  EXPECT_EQ(prefs_.getString(backup), QStringLiteral(R"([{"id":1}])"));
  EXPECT_EQ(storedField(LocalStore::kBookmarksKey, "id"), QStringList{"2"});
}

TEST_F(LibraryTest, FailedBackupLeavesTheUnreadableValueAlone) {
  prefs_.setRaw(key(LocalStore::kProfilesKey), "not json");
  varnel::app::ProfileNotifier profiles(store_);
  EXPECT_THROW(test::runTask(profiles.ready()), foundation::FormatError);
  // With writes refused, the backup cannot be made, so the add must fail without touching the old
  // text. The new profile does not stay in the state either, which keeps its single entry.
  prefs_.setFailWrites(true);
  EXPECT_THROW(test::runTask(profiles.addProfile({.profileId = "1", .name = "Work", .isPrivate = false})),
               foundation::StateError);
  prefs_.setFailWrites(false);
  EXPECT_EQ(prefs_.getString(key(LocalStore::kProfilesKey)), QStringLiteral("not json"));
  EXPECT_EQ(profiles.state().size(), 1);
}

TEST_F(LibraryTest, LastProfileCannotBeDeleted) {
  varnel::app::ProfileNotifier profiles(store_);
  const int writes = prefs_.writeCount();
  // Waits for the load, which yields the built-in profile.
  test::runTask(profiles.deleteProfile(QStringLiteral("default")));
  ASSERT_EQ(profiles.state().size(), 1);
  EXPECT_EQ(profiles.state()[0].profileId, QStringLiteral("default"));
  // An unchanged write count shows that the refused deletion did not save the list either.
  EXPECT_EQ(prefs_.writeCount(), writes);

  test::runTask(profiles.addProfile({.profileId = "7", .name = "Work", .isPrivate = false}));
  // The built-in profile has no special protection: once another exists it can go, and the rule
  // then guards profile 7.
  test::runTask(profiles.deleteProfile(QStringLiteral("default")));
  ASSERT_EQ(profiles.state().size(), 1);
  EXPECT_EQ(profiles.state()[0].profileId, QStringLiteral("7"));
  EXPECT_EQ(storedField(LocalStore::kProfilesKey, "profileId"), QStringList{"7"});
}

TEST_F(LibraryTest, ReadingListReadTimesAndClearing) {
  const ReadingListItem item{.id = "r1", .url = "https://a.test/", .title = "A", .addedAt = clock_.now()};
  test::runTask(store_->saveReadingList({item}));
  varnel::app::ReadingListNotifier list(store_);
  test::runTask(list.setRead(QStringLiteral("r1"), true));
  EXPECT_EQ(list.state()[0].readAt, clock_.now());
  clock_.advance(1min);
  // Marking a read item as read again moves its time forward by the minute that has passed;
  // marking it unread clears the time as well as the flag.
  test::runTask(list.setRead(QStringLiteral("r1"), true));
  EXPECT_EQ(list.state()[0].readAt, clock_.now());
  test::runTask(list.setRead(QStringLiteral("r1"), false));
  EXPECT_FALSE(list.state()[0].isRead);
  EXPECT_FALSE(list.state()[0].readAt.has_value());

  test::runTask(list.clearAll());
  EXPECT_TRUE(list.state().isEmpty());
  // Clearing stores an empty array and does not remove the key.
  EXPECT_EQ(prefs_.getString(key(LocalStore::kReadingListKey)), QStringLiteral("[]"));
}

TEST_F(LibraryTest, ReadingListKeepsReadableItemsAndBacksUpTheDamagedListBeforeARemove) {
  // The middle item has a number for its URL. Unlike the bookmarks above, the list still loads,
  // with that one item skipped.
  const std::string damaged =
      R"([{"id":"r1","url":"https://a.test/","title":"A","addedAt":"2024-05-01T09:00:00.000"},)"
      R"({"id":"r2","url":7},)"
      R"({"id":"r3","url":"https://c.test/","title":"C","addedAt":"2024-05-01T09:00:00.000"}])";
  prefs_.setRaw(key(LocalStore::kReadingListKey), damaged);
  varnel::app::ReadingListNotifier list(store_);
  test::runTask(list.ready());
  ASSERT_EQ(list.state().size(), 2);

  test::runTask(list.remove(QStringLiteral("r1")));

  // Saving the shortened list would lose r2 for good, so the whole original text is kept first,
  // including the r1 being removed.
  EXPECT_EQ(prefs_.getString(backupKeyOf(LocalStore::kReadingListKey)), QString::fromStdString(damaged));
  EXPECT_EQ(storedField(LocalStore::kReadingListKey, "id"), QStringList{"r3"});
}

TEST_F(LibraryTest, HistoryClearRefusedKeepsEveryEntry) {
  test::runTask(
      store_->addHistory({.id = "1", .url = "https://a.test/", .title = "A", .visitedAt = clock_.now()}));
  varnel::app::HistoryNotifier history(store_);
  test::runTask(history.ready());
  prefs_.setFailWrites(true);
  try {
    test::runTask(history.clearAll());
    // FAIL() returns from the test, so a clear that does not throw cannot go on to the checks
    // below.
    FAIL() << "the refused clear was reported as success";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Browsing history could not be cleared."));
  }
  EXPECT_EQ(history.state().size(), 1);
  prefs_.setFailWrites(false);
  test::runTask(history.clearAll());
  EXPECT_TRUE(history.state().isEmpty());
}

TEST_F(LibraryTest, HistoryDeleteReloadsAndALateFirstLoadCannotBringEntriesBack) {
  test::runTask(
      store_->addHistory({.id = "1", .url = "https://a.test/", .title = "A", .visitedAt = clock_.now()}));
  test::runTask(
      store_->addHistory({.id = "2", .url = "https://b.test/", .title = "B", .visitedAt = clock_.now()}));
  // Holds the notifier's first load, while the delete that follows can still read and finish. When
  // the late load is released, its result must not replace the newer list, or entry 2 could
  // reappear.
  held_.holdNext();
  varnel::app::HistoryNotifier history(store_);
  test::runTask(history.deleteEntry(QStringLiteral("2")));
  ASSERT_EQ(history.state().size(), 1);
  held_.release();
  test::runTask(history.ready());
  ASSERT_EQ(history.state().size(), 1);
  EXPECT_EQ(history.state()[0].id, QStringLiteral("1"));
}

}  // namespace
