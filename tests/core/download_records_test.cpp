/*
 * Checks how byte counts are turned into text and how a download record is read from JSON, written
 * back, copied and asked for its progress. The format and read cases are tables run one row at a
 * time, while the round trips build an item, dump it to text and read it again. Reading is strict
 * about value types but forgiving about an unknown status or an unreadable creation time. The JSON
 * tests run on the fixed clock, so the time written for an item that has none can be compared
 * exactly.
 */
#include "record_test_support.h"

#include "foundation/errors.h"
#include "varnel_core/download_item.h"
#include "varnel_core/format_bytes.h"

using varnel::DownloadItem;
using varnel::DownloadStatus;

namespace {

struct BytesCase {
  qint64 bytes;
  const char* text;
};

class FormatBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(FormatBytes, UsesA1024BaseAndRoundsHalfAwayFromZero) {
  EXPECT_EQ(varnel::formatBytes(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// The rows sit on both sides of each step. 1075 / 1024 is 1.0498 and gives 1.0, while 1076 / 1024
// is 1.0508 and gives 1.1. The unit is chosen from the byte count before rounding, so 1048575
// still reads 1024.0 KB and one byte more becomes 1.0 MB. GB values carry two decimals, KB and MB
// values one, bytes none. The count -5000 stays in bytes and is not scaled.
INSTANTIATE_TEST_SUITE_P(Cases, FormatBytes,
                         ::testing::Values(BytesCase{0, "0 B"}, BytesCase{1023, "1023 B"},
                                           BytesCase{1024, "1.0 KB"}, BytesCase{1536, "1.5 KB"},
                                           BytesCase{1075, "1.0 KB"}, BytesCase{1076, "1.1 KB"},
                                           BytesCase{1048575, "1024.0 KB"}, BytesCase{1048576, "1.0 MB"},
                                           BytesCase{1073741823, "1024.0 MB"},
                                           BytesCase{1073741824, "1.00 GB"}, BytesCase{1084479242, "1.01 GB"},
                                           BytesCase{5368709120, "5.00 GB"}, BytesCase{-5, "-5 B"},
                                           BytesCase{-5000, "-5000 B"}));

struct DownloadReadCase {
  const char* name;
  const char* json;
  bool fails;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one that FixedClockTest already has.
class DownloadRead : public test::FixedClockTest, public ::testing::WithParamInterface<DownloadReadCase> {};

TEST_P(DownloadRead, FailsOnWrongTypesButNeverOnTheStatus) {
  const DownloadReadCase& c = GetParam();
  if (c.fails) {
    EXPECT_THROW(DownloadItem::fromJson(test::json(c.json)), foundation::FormatError);
  } else {
    EXPECT_NO_THROW(DownloadItem::fromJson(test::json(c.json)));
  }
}

// A wrong type fails the read even under a key that may be left out, such as mimeType, and 5.5 is
// refused as a byte count rather than cut to 5. The status is the exception, as the number 3 is
// accepted there. A row's name becomes part of the test's name, so it must be unique in this list
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadRead,
    ::testing::Values(
        DownloadReadCase{"minimal", R"({"id":"1","url":"u","fileName":"f"})", false},
        DownloadReadCase{"statusAsNumber", R"({"id":"1","url":"u","fileName":"f","status":3})", false},
        DownloadReadCase{"noFileName", R"({"id":"1","url":"u"})", true},
        DownloadReadCase{"bytesAsText", R"({"id":"1","url":"u","fileName":"f","bytesReceived":"5"})", true},
        DownloadReadCase{"bytesAsFraction", R"({"id":"1","url":"u","fileName":"f","bytesReceived":5.5})",
                         true},
        DownloadReadCase{"createdAtAsNumber", R"({"id":"1","url":"u","fileName":"f","createdAt":5})", true},
        DownloadReadCase{"pausedAsText", R"({"id":"1","url":"u","fileName":"f","isPaused":"no"})", true},
        DownloadReadCase{"mimeAsBool", R"({"id":"1","url":"u","fileName":"f","mimeType":true})", true}),
    [](const auto& info) { return std::string(info.param.name); });

using DownloadItemJson = test::FixedClockTest;

TEST_F(DownloadItemJson, UnknownStatusReadsAsFailedAndBadTimeAsNone) {
  const DownloadItem item = DownloadItem::fromJson(test::json(
      R"({"id":"1","url":"u","fileName":"f","status":"paused","createdAt":"later","speedBytesPerSecond":9})"));
  EXPECT_EQ(item.status, DownloadStatus::failed);
  EXPECT_FALSE(item.createdAt.has_value());
  EXPECT_EQ(item.bytesReceived, 0);
  // The speed is not taken from JSON: the 9 given above is dropped.
  EXPECT_FALSE(item.speedBytesPerSecond.has_value());
  // The item itself has no creation time, but writing it fills the key with the clock's current
  // time, so a read followed by a write does not keep the gap.
  EXPECT_EQ(foundation::toQString(item.toJson()["createdAt"]), clock_.now().toIso8601());
}

TEST_F(DownloadItemJson, WritesEveryKeyInOrderAndRoundTrips) {
  const DownloadItem item{.id = "tab:7",
                          .url = "https://a.example/f.zip",
                          .fileName = "f.zip",
                          .status = DownloadStatus::completed,
                          .mimeType = QString("application/zip"),
                          .bytesReceived = 10,
                          .totalBytes = 20,
                          .localPath = QString("/home/u/Downloads/f.zip"),
                          .speedBytesPerSecond = 3.5,
                          .errorMessage = std::nullopt,
                          .createdAt = foundation::Time::fromUtc({2024, 5, 1, 10, 0, 0, 0}),
                          .isPrivate = false,
                          .isPaused = true,
                          .safetyWarning = QString("w"),
                          .detectedFileType = QString("zip"),
                          .requiresOpenConfirmation = true};
  // The comparison is on the whole text, so a change in key order or a new key that is written by
  // default breaks it. The speed of 3.5 is left out, while an absent error message is written as
  // null.
  EXPECT_EQ(
      foundation::dumpJson(item.toJson()),
      R"({"id":"tab:7","url":"https://a.example/f.zip","fileName":"f.zip","status":"completed",)"
      R"("mimeType":"application/zip","bytesReceived":10,"totalBytes":20,"localPath":"/home/u/Downloads/f.zip",)"
      R"("errorMessage":null,"createdAt":"2024-05-01T10:00:00.000Z","isPrivate":false,"isPaused":true,)"
      R"("safetyWarning":"w","detectedFileType":"zip","requiresOpenConfirmation":true})");
  const DownloadItem back = DownloadItem::fromJson(item.toJson());
  EXPECT_EQ(back.status, DownloadStatus::completed);
  EXPECT_EQ(back.totalBytes, 20);
  EXPECT_EQ(back.localPath, item.localPath);
  EXPECT_TRUE(back.isPaused);
  EXPECT_TRUE(back.requiresOpenConfirmation);
  EXPECT_FALSE(back.speedBytesPerSecond.has_value());
}

// The saved file's modification time is kept to the microsecond, after the other keys; a record of an
// earlier version, without it, reads as having none.
TEST_F(DownloadItemJson, KeepsTheFilesModificationTimeToTheMicrosecond) {
  // The last three digits, 456, are microseconds below a full millisecond. A reader or writer that
  // kept only milliseconds would return a value ending in 123000 and fail the comparison below.
  const auto modified = foundation::Time::fromMicrosecondsSinceEpoch(1764000000123456, true);
  const DownloadItem item{.id = "1", .url = "u", .fileName = "f", .fileModifiedAt = modified};
  const QString written = foundation::dumpJson(item.toJson());
  EXPECT_TRUE(written.endsWith(QStringLiteral(R"("requiresOpenConfirmation":false,"fileModifiedAt":")") +
                               modified.toIso8601() + QStringLiteral("\"}")))
      << written.toStdString();
  const DownloadItem back = DownloadItem::fromJson(item.toJson());
  ASSERT_TRUE(back.fileModifiedAt.has_value());
  EXPECT_TRUE(back.fileModifiedAt->isAtSameMomentAs(modified));

  EXPECT_FALSE(DownloadItem::fromJson(test::json(R"({"id":"1","url":"u","fileName":"f"})")).fileModifiedAt);
  // Copying another field must not make up a modification time for an item that had none.
  EXPECT_FALSE(DownloadItem{}.copyWith({.fileName = QString("g")}).fileModifiedAt);
  EXPECT_TRUE(DownloadItem{}.copyWith({.fileModifiedAt = modified}).fileModifiedAt);
}

// A download that waits for the user's choice says so last, and only then; a copy keeps the mark until it
// is given.
TEST_F(DownloadItemJson, MarksADownloadWaitingForTheUsersChoiceOnlyWhileItWaits) {
  const DownloadItem item{.id = "1", .url = "u", .fileName = "f.sh", .awaitingChoice = true};
  const QString written = foundation::dumpJson(item.toJson());
  EXPECT_TRUE(written.endsWith(QStringLiteral(R"("requiresOpenConfirmation":false,"awaitingChoice":true})")))
      << written.toStdString();
  EXPECT_TRUE(DownloadItem::fromJson(item.toJson()).awaitingChoice);
  // A default item leaves the key out altogether instead of writing false, so records that do not
  // wait keep their shorter text.
  EXPECT_FALSE(foundation::dumpJson(DownloadItem{}.toJson()).contains(QStringLiteral("awaitingChoice")));
  EXPECT_FALSE(DownloadItem::fromJson(test::json(R"({"id":"1","url":"u","fileName":"f"})")).awaitingChoice);
  EXPECT_THROW(
      DownloadItem::fromJson(test::json(R"({"id":"1","url":"u","fileName":"f","awaitingChoice":"yes"})")),
      foundation::FormatError);
  EXPECT_TRUE(item.copyWith({.isPaused = true}).awaitingChoice);
  // An explicit false differs from a field that is not given: the first clears the mark, the
  // second keeps it.
  EXPECT_FALSE(item.copyWith({.awaitingChoice = false}).awaitingChoice);
}

TEST(DownloadItemProgress, IsClampedAndAbsentWithoutATotal) {
  const DownloadItem item{.id = "1", .url = "u", .fileName = "f", .bytesReceived = 50};
  EXPECT_FALSE(item.progress().has_value());
  // A total of 0 counts as no total, which also keeps the division from having a zero divisor.
  EXPECT_FALSE(item.copyWith({.totalBytes = 0}).progress().has_value());
  EXPECT_DOUBLE_EQ(*item.copyWith({.totalBytes = 200}).progress(), 0.25);
  // 50 of 200 bytes gives 0.25. 50 of 10 would give 5, and the upper limit turns it into 1.0.
  EXPECT_DOUBLE_EQ(*item.copyWith({.totalBytes = 10}).progress(), 1.0);
}

TEST(DownloadItemCopy, KeepsWhatIsNotGiven) {
  const DownloadItem item{.id = "1",
                          .url = "u",
                          .fileName = "f",
                          .speedBytesPerSecond = 5.0,
                          .errorMessage = QString("e"),
                          .safetyWarning = QString("w")};
  const DownloadItem paused = item.copyWith({.isPaused = true});
  EXPECT_TRUE(paused.isPaused);
  // The speed survives a copy although it does not survive a trip through JSON.
  EXPECT_EQ(paused.speedBytesPerSecond, 5.0);
  EXPECT_EQ(paused.errorMessage, QString("e"));
  EXPECT_EQ(paused.safetyWarning, QString("w"));
}

}  // namespace
