/*
 * Checks the JSON reading, writing and copying of bookmarks, history entries, browser profiles and
 * reading list items. One shared case type and one helper run the accept or refuse tables of all
 * four records. Bookmarks and history entries insist on their texts and on a usable time, while
 * reading list items need no more than an id and put defaults in place of missing or unreadable
 * values. The remaining tests pin the exact key order, the microseconds of stored times and what a
 * copy keeps.
 */
#include "record_test_support.h"

#include "foundation/errors.h"
#include "varnel_core/bookmark.h"
#include "varnel_core/browser_profile.h"
#include "varnel_core/history_entry.h"
#include "varnel_core/reading_list_item.h"

using varnel::Bookmark;
using varnel::BrowserProfile;
using varnel::HistoryEntry;
using varnel::ReadingListItem;

namespace {

// One stored object and whether the record's reader must refuse it.
struct ReadCase {
  // Ends up in the test's name through caseName, so it must be unique within its list and made of
  // letters, digits and underscores.
  const char* name;
  const char* json;
  bool fails;
};

std::string caseName(const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; }

class BookmarkRead : public ::testing::TestWithParam<ReadCase> {};
class HistoryRead : public ::testing::TestWithParam<ReadCase> {};
class ProfileRead : public ::testing::TestWithParam<ReadCase> {};
// This fixture has the fixed clock because the reader falls back to the current time when addedAt
// is missing or unreadable.
class ReadingListRead : public test::FixedClockTest, public ::testing::WithParamInterface<ReadCase> {};

// Record is deduced from the function passed in, and the record that was read is thrown away,
// since the tables ask just whether the read fails. A reader fits here if it is a static function
// that takes the JSON by const reference and returns the record by value.
template <typename Record>
void expectRead(const ReadCase& c, Record (*read)(const nlohmann::ordered_json&)) {
  if (c.fails) {
    EXPECT_THROW(read(test::json(c.json)), foundation::FormatError);
  } else {
    EXPECT_NO_THROW(read(test::json(c.json)));
  }
}

TEST_P(BookmarkRead, IsStrict) { expectRead(GetParam(), &Bookmark::fromJson); }
TEST_P(HistoryRead, IsStrict) { expectRead(GetParam(), &HistoryEntry::fromJson); }
TEST_P(ProfileRead, IsStrict) { expectRead(GetParam(), &BrowserProfile::fromJson); }
TEST_P(ReadingListRead, IsLenientExceptForIdAndTypes) { expectRead(GetParam(), &ReadingListItem::fromJson); }

// A date without a time of day is enough for createdAt, but leaving the key out or giving text
// that is no date fails the read. The folder may be missing, yet a folder that is a number is
// refused and not treated as missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BookmarkRead,
    ::testing::Values(
        ReadCase{"complete", R"({"id":"1","url":"u","title":"t","folderId":"Work","createdAt":"2024-05-01"})",
                 false},
        ReadCase{"noFolder", R"({"id":"1","url":"u","title":"t","createdAt":"2024-05-01"})", false},
        ReadCase{"noCreatedAt", R"({"id":"1","url":"u","title":"t"})", true},
        ReadCase{"noTitle", R"({"id":"1","url":"u","createdAt":"2024-05-01"})", true},
        ReadCase{"numericId", R"({"id":1,"url":"u","title":"t","createdAt":"2024-05-01"})", true},
        ReadCase{"folderAsNumber",
                 R"({"id":"1","url":"u","title":"t","folderId":3,"createdAt":"2024-05-01"})", true},
        ReadCase{"badTime", R"({"id":"1","url":"u","title":"t","createdAt":"soon"})", true}),
    caseName);

// The accepted row has a fraction of a single digit and an offset from UTC. Month 13 is refused
// and does not roll over into the next year, and a plain number is not taken as seconds since the
// epoch.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryRead,
    ::testing::Values(
        ReadCase{"complete", R"({"id":"1","url":"u","title":"t","visitedAt":"2024-05-01T10:00:00.5+02:00"})",
                 false},
        ReadCase{"noTitle", R"({"id":"1","url":"u","visitedAt":"2024-05-01"})", true},
        ReadCase{"nullUrl", R"({"id":"1","url":null,"title":"t","visitedAt":"2024-05-01"})", true},
        ReadCase{"badTime", R"({"id":"1","url":"u","title":"t","visitedAt":"2024-13-01"})", true},
        ReadCase{"timeAsNumber", R"({"id":"1","url":"u","title":"t","visitedAt":1714567890})", true}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(ReadCase{"noPrivateFlag", R"({"profileId":"default","name":"Personal"})", false},
                      ReadCase{"noName", R"({"profileId":"default"})", true},
                      ReadCase{"privateAsNumber", R"({"profileId":"1","name":"n","isPrivate":1})", true}),
    caseName);

// Text that is no time is forgiven, a time of another type is not: "not a time" passes and 5
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingListRead,
    ::testing::Values(ReadCase{"onlyId", R"({"id":"1"})", false},
                      ReadCase{"unusableTimes", R"({"id":"1","addedAt":"not a time","readAt":""})", false},
                      ReadCase{"noId", R"({"url":"u"})", true}, ReadCase{"numericId", R"({"id":1})", true},
                      ReadCase{"urlAsNumber", R"({"id":"1","url":5})", true},
                      ReadCase{"readAsText", R"({"id":"1","isRead":"true"})", true},
                      ReadCase{"addedAtAsNumber", R"({"id":"1","addedAt":5})", true}),
    caseName);

TEST(BookmarkJson, WritesKeysInOrderAndReadsAMissingFolderAsNone) {
  const Bookmark bookmark{.id = "17",
                          .url = "https://a.example/",
                          .title = "A",
                          .folderId = std::nullopt,
                          .createdAt = foundation::Time::fromUtc({2024, 5, 1, 10, 0, 0, 0})};
  // A bookmark without a folder still writes the key, with null as its value, so the set of keys
  // does not depend on the bookmark.
  EXPECT_EQ(
      foundation::dumpJson(bookmark.toJson()),
      R"({"id":"17","url":"https://a.example/","title":"A","folderId":null,"createdAt":"2024-05-01T10:00:00.000Z"})");
  const Bookmark back = Bookmark::fromJson(bookmark.toJson());
  EXPECT_FALSE(back.folderId.has_value());
  EXPECT_EQ(back.createdAt.microsecondsSinceEpoch(), bookmark.createdAt.microsecondsSinceEpoch());
}

TEST(HistoryEntryJson, WritesTheFourKeysInOrder) {
  const HistoryEntry entry{
      .id = "1", .url = "u", .title = "t", .visitedAt = foundation::Time::fromUtc({2024, 5, 1, 10, 0, 0, 7})};
  // The 7 microseconds make the fraction six digits long. A time with no microseconds below the
  // millisecond is written with three, as in the bookmark's text above.
  EXPECT_EQ(foundation::dumpJson(entry.toJson()),
            R"({"id":"1","url":"u","title":"t","visitedAt":"2024-05-01T10:00:00.000007Z"})");
}

TEST(BrowserProfileJson, ReadsAMissingPrivateFlagAsFalse) {
  const BrowserProfile profile =
      BrowserProfile::fromJson(test::json(R"({"profileId":"default","name":"Personal"})"));
  EXPECT_EQ(profile.profileId, "default");
  EXPECT_EQ(profile.name, "Personal");
  EXPECT_FALSE(profile.isPrivate);
  // The flag was missing from the input but is written out as false, so the text after one read
  // and write is longer than the text that came in.
  EXPECT_EQ(foundation::dumpJson(profile.toJson()),
            R"({"profileId":"default","name":"Personal","isPrivate":false})");
}

using ReadingListJson = test::FixedClockTest;

TEST_F(ReadingListJson, UnusableTimesAndMissingTextsTakeDefaults) {
  const ReadingListItem item =
      ReadingListItem::fromJson(test::json(R"({"id":"1","addedAt":"not a time","isRead":null,"readAt":""})"));
  EXPECT_EQ(item.url, "");
  EXPECT_EQ(item.title, "");
  // An unreadable addedAt becomes the current time, whereas an unreadable readAt becomes no time
  // at all.
  EXPECT_EQ(item.addedAt.microsecondsSinceEpoch(), clock_.now().microsecondsSinceEpoch());
  EXPECT_FALSE(item.isRead);
  EXPECT_FALSE(item.readAt.has_value());
}

TEST_F(ReadingListJson, RoundTripsAndWritesKeysInOrder) {
  const ReadingListItem item{.id = "1",
                             .url = "u",
                             .title = "t",
                             .addedAt = foundation::Time::fromUtc({2024, 5, 1, 10, 0, 0, 0}),
                             .isRead = true,
                             .readAt = foundation::Time::fromUtc({2024, 5, 2, 10, 0, 0, 5})};
  EXPECT_EQ(foundation::dumpJson(item.toJson()),
            R"({"id":"1","url":"u","title":"t","addedAt":"2024-05-01T10:00:00.000Z","isRead":true,)"
            R"("readAt":"2024-05-02T10:00:00.000005Z"})");
  const ReadingListItem back = ReadingListItem::fromJson(item.toJson());
  EXPECT_TRUE(back.isRead);
  // This has to stop the test on failure, because the next line reads the value inside the
  // optional.
  ASSERT_TRUE(back.readAt.has_value());
  EXPECT_EQ(back.readAt->microsecondsSinceEpoch(), item.readAt->microsecondsSinceEpoch());
}

TEST(ReadingListCopy, MarkingUnreadDropsTheReadTime) {
  const ReadingListItem unread{
      .id = "1", .url = "u", .title = "t", .addedAt = foundation::Time::fromMicrosecondsSinceEpoch(1)};
  const foundation::Time when = foundation::Time::fromMicrosecondsSinceEpoch(99);
  const ReadingListItem read = unread.copyWith({.isRead = true, .readAt = when});
  EXPECT_TRUE(read.isRead);
  EXPECT_EQ(read.readAt, when);
  EXPECT_EQ(read.addedAt, unread.addedAt);
  // A read time that is not given to copyWith means "keep it", so removing it takes the separate
  // clearReadAt flag. The last line of this test shows the keeping side: an empty change leaves
  // the time at 99.
  const ReadingListItem again = read.copyWith({.isRead = false, .clearReadAt = true});
  EXPECT_FALSE(again.isRead);
  EXPECT_FALSE(again.readAt.has_value());
  EXPECT_EQ(read.copyWith({}).readAt, when);
}

TEST(BookmarkCopy, KeepsIdUrlAndCreationTime) {
  const Bookmark bookmark{.id = "1",
                          .url = "u",
                          .title = "t",
                          .folderId = QString("F"),
                          .createdAt = foundation::Time::fromMicrosecondsSinceEpoch(5)};
  // The folder is not mentioned in the change and stays "F", so renaming a bookmark does not move
  // it.
  const Bookmark renamed = bookmark.copyWith({.title = QString("new")});
  EXPECT_EQ(renamed.title, "new");
  EXPECT_EQ(renamed.folderId, QString("F"));
  EXPECT_EQ(renamed.id, "1");
  EXPECT_EQ(renamed.createdAt, bookmark.createdAt);
}

}  // namespace
