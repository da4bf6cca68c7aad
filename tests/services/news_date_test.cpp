/*
 * Checks how news dates are read and how a story's age is worded. parseNewsDate turns ISO or
 * mail-style text into a time, or into nothing when a part is out of range or unknown;
 * publicationLabel compares such a time with a given now. Both are driven by tables whose rows sit
 * on either side of a limit.
 */
#include "varnel/services/news_feed_records.h"

#include "foundation/clock.h"

#include <gtest/gtest.h>

namespace {

using foundation::CivilTime;
using foundation::Time;
using varnel::services::parseNewsDate;
using varnel::services::publicationLabel;

struct DateCase {
  const char* text;
  const char* utc;  // ISO-8601 in UTC, nullptr: unreadable
};

class NewsDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(NewsDate, ReadsIsoAndMailForms) {
  // A zone far from UTC, so a local time read as UTC (or the reverse) shows.
  foundation::FakeClock clock(Time::fromMicrosecondsSinceEpoch(0),
                              QTimeZone(QByteArrayLiteral("Asia/Kolkata")));
  // Replaces the clock for this test body only, and with it the local zone that parseNewsDate
  // falls back on.
  const foundation::ClockOverride use(clock);
  const auto parsed = parseNewsDate(QString::fromUtf8(GetParam().text));
  if (!GetParam().utc) {
    // The message reads the parsed value, which is fine because it is built only when the check
    // fails, that is, when there is a value.
    EXPECT_FALSE(parsed.has_value()) << parsed->toUtc().toIso8601().toStdString();
    return;
  }
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->toUtc().toIso8601(), QString::fromUtf8(GetParam().utc));
}

// The offset is subtracted to reach UTC: 10:00 at +0530 is 04:30, and at -0130 it is 11:30. An ISO
// date without a zone counts as local, so 10:00 in Kolkata also gives 04:30, whereas a mail date
// without a zone is refused. Weekday and seconds may be left out of the mail form, and case does
// not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewsDate,
    ::testing::Values(
        DateCase{"Mon, 02 Sep 2024 10:00:00 +0530", "2024-09-02T04:30:00.000Z"},
        DateCase{"2 Sep 2024 10:00 -0130", "2024-09-02T11:30:00.000Z"},
        DateCase{"  tue, 3 SEP 2024 23:59:59 gmt ", "2024-09-03T23:59:59.000Z"},
        DateCase{"Tue, 03 Sep 2024 00:00:00 z", "2024-09-03T00:00:00.000Z"},
        DateCase{"Tue, 03 Sep 2024 00:00:00 UTC", "2024-09-03T00:00:00.000Z"},
        DateCase{"2024-09-02T10:00:00Z", "2024-09-02T10:00:00.000Z"},
        DateCase{"2024-09-02T10:00:00+02:00", "2024-09-02T08:00:00.000Z"},
        DateCase{"2024-09-02 10:00", "2024-09-02T04:30:00.000Z"},
        DateCase{"31 Apr 2024 10:00:00 GMT", nullptr}, DateCase{"29 Feb 2023 10:00:00 GMT", nullptr},
        DateCase{"0 Sep 2024 10:00:00 GMT", nullptr}, DateCase{"2 Sep 2024 24:00:00 GMT", nullptr},
        DateCase{"2 Sep 2024 10:60:00 GMT", nullptr}, DateCase{"2 Sep 2024 10:00:60 GMT", nullptr},
        DateCase{"2 Sep 2024 10:00:00 +2400", nullptr}, DateCase{"2 Sep 2024 10:00:00 +0060", nullptr},
        DateCase{"2 Sept 2024 10:00:00 GMT", nullptr}, DateCase{"2 Sep 2024 10:00:00 EST", nullptr},
        DateCase{"2 Sep 2024 10:00:00", nullptr}, DateCase{"", nullptr}, DateCase{"yesterday", nullptr}));

struct LabelCase {
  CivilTime published;
  const char* label;
};

class Label : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Label, CountsTheAgeInTheLargestWholeUnit) {
  const Time now = Time::fromUtc(CivilTime{2024, 9, 2, 10, 0, 0, 0});
  EXPECT_EQ(publicationLabel(Time::fromUtc(GetParam().published), now), QString::fromUtf8(GetParam().label));
}

// Now is 10:00:00. A time up to five minutes ahead still counts as just now; 10:05:01 is one
// second too far. Ages are rounded down: 59 seconds is just now, 61 minutes is 1 hour, 23:59:59 is
// 23 hours, and 13 days and an hour is 13 days.
INSTANTIATE_TEST_SUITE_P(
    Cases, Label,
    ::testing::Values(LabelCase{{2024, 9, 2, 10, 4, 0, 0}, "Published just now"},
                      LabelCase{{2024, 9, 2, 10, 5, 0, 0}, "Published just now"},
                      LabelCase{{2024, 9, 2, 10, 5, 1, 0}, "Publication time unavailable"},
                      LabelCase{{2024, 9, 2, 10, 6, 0, 0}, "Publication time unavailable"},
                      LabelCase{{2024, 9, 2, 9, 59, 1, 0}, "Published just now"},
                      LabelCase{{2024, 9, 2, 9, 59, 0, 0}, "Published 1 minute ago"},
                      LabelCase{{2024, 9, 2, 9, 1, 0, 0}, "Published 59 minutes ago"},
                      LabelCase{{2024, 9, 2, 8, 59, 0, 0}, "Published 1 hour ago"},
                      LabelCase{{2024, 9, 1, 10, 0, 1, 0}, "Published 23 hours ago"},
                      LabelCase{{2024, 9, 1, 10, 0, 0, 0}, "Published 1 day ago"},
                      LabelCase{{2024, 8, 20, 9, 0, 0, 0}, "Published 13 days ago"}));

TEST(Label, AStoryWithoutAReadableDateSaysSo) {
  const Time now = Time::fromUtc(CivilTime{2024, 9, 2, 10, 0, 0, 0});
  EXPECT_EQ(publicationLabel(std::nullopt, now), QStringLiteral("Publication time unavailable"));
  // The story keeps its date as text, and its own publicationLabel parses that: 09:00 +0000 is an
  // hour before now. One of the two leading texts is empty, and headline() gives the other.
  const varnel::services::TrendingSearch story{QStringLiteral("q"), QString(), std::nullopt,
                                               QStringLiteral("Mon, 02 Sep 2024 09:00:00 +0000"),
                                               QStringLiteral("https://news.example/a")};
  EXPECT_EQ(story.publicationLabel(now), QStringLiteral("Published 1 hour ago"));
  EXPECT_EQ(story.headline(), QStringLiteral("q"));
}

}  // namespace
