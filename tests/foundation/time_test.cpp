#include "foundation/time.h"
#include "foundation/clock.h"
#include "foundation/errors.h"

#include <gtest/gtest.h>

using foundation::CivilTime;
using foundation::Time;

namespace {

const QTimeZone kBerlin(QByteArrayLiteral("Europe/Berlin"));
const QTimeZone kUtc(QByteArrayLiteral("UTC"));

Time utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int micro = 0) {
  return Time::fromUtc(CivilTime{year, month, day, hour, minute, second, micro});
}

// Every test runs with Berlin as the local zone, so DST rules apply to local times.
class TimeTest : public testing::Test {
 protected:
  foundation::FakeClock clock_{utc(2024, 5, 1, 12), kBerlin};
  foundation::ClockOverride override_{clock_};
};

TEST_F(TimeTest, WritesLocalWallTimeWithMillisecondsAndOnlyNonZeroMicroseconds) {
  struct Case {
    Time time;
    const char* text;
  };
  const Case cases[] = {
      {Time::fromLocal({2024, 5, 1, 13, 45, 10, 123000}), "2024-05-01T13:45:10.123"},
      {Time::fromLocal({2024, 5, 1, 13, 45, 10, 123456}), "2024-05-01T13:45:10.123456"},
      {Time::fromLocal({2024, 5, 1, 13, 45, 10, 0}), "2024-05-01T13:45:10.000"},
      {Time::fromLocal({2024, 5, 1, 13, 45, 10, 7}), "2024-05-01T13:45:10.000007"},
      {utc(2024, 5, 1, 11, 45, 10, 123000), "2024-05-01T11:45:10.123Z"},
      {utc(2024, 5, 1, 11, 45, 10, 123000).toLocal(), "2024-05-01T13:45:10.123"},
      {utc(2024, 1, 15, 11), "2024-01-15T11:00:00.000Z"},
      {utc(2024, 1, 15, 11).toLocal(), "2024-01-15T12:00:00.000"},
      {utc(1969, 12, 31, 23, 59, 59, 999999), "1969-12-31T23:59:59.999999Z"},
      {utc(12, 3, 4), "0012-03-04T00:00:00.000Z"},
      {utc(-5, 3, 4), "-0005-03-04T00:00:00.000Z"},
      {utc(12345, 3, 4), "+012345-03-04T00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.time.toIso8601(), QString::fromLatin1(c.text));
  }
}

TEST_F(TimeTest, ReadsTheLenientForms) {
  struct Case {
    const char* text;
    Time expected;
  };
  const Case cases[] = {
      {"2024-05-01", Time::fromLocal({2024, 5, 1})},
      {"20240501", Time::fromLocal({2024, 5, 1})},
      {"2024-05-01T13:45", Time::fromLocal({2024, 5, 1, 13, 45})},
      {"2024-05-01 13:45:10", Time::fromLocal({2024, 5, 1, 13, 45, 10})},
      {"2024-05-01T13:45:10.5", Time::fromLocal({2024, 5, 1, 13, 45, 10, 500000})},
      {"2024-05-01T13:45:10.123456", Time::fromLocal({2024, 5, 1, 13, 45, 10, 123456})},
      {"2024-05-01T13:45:10,25", Time::fromLocal({2024, 5, 1, 13, 45, 10, 250000})},
      {"2024-05-01T13:45:10.1234567", Time::fromLocal({2024, 5, 1, 13, 45, 10, 123456})},
      {"2024-05-01T13:45:10.123Z", utc(2024, 5, 1, 13, 45, 10, 123000)},
      {"2024-05-01T13:45:10z", utc(2024, 5, 1, 13, 45, 10)},
      {"2024-05-01T13:45:10+02:00", utc(2024, 5, 1, 11, 45, 10)},
      {"2024-05-01T13:45:10-0530", utc(2024, 5, 1, 19, 15, 10)},
      {"2024-05-01T13:45:10+05", utc(2024, 5, 1, 8, 45, 10)},
      {"2024-05-01T00:30:00+01:00", utc(2024, 4, 30, 23, 30)},
      {"-0005-03-04T00:00:00.000Z", utc(-5, 3, 4)},
      {"+012345-03-04T00:00:00Z", utc(12345, 3, 4)},
  };
  for (const auto& c : cases) {
    const auto parsed = Time::tryParse(QString::fromLatin1(c.text));
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text << " read as " << parsed->toIso8601().toStdString();
  }
}

TEST_F(TimeTest, RefusesTextThatIsNotATime) {
  for (const char* text :
       {"", "2024", "2024-5-1", "2024-05-01T", "2024-05-01T1", "2024-02-30", "2023-02-29", "2024-13-01",
        "2024-05-01T24:00", "2024-05-01T12:60", "2024-05-01T12:00:60", "2024-05-01T12:00+25:00",
        "2024-05-01T12:00:00.", " 2024-05-01", "2024-05-01 ", "2024-05-01T12:00:00Z\n", "yesterday"}) {
    EXPECT_FALSE(Time::tryParse(QString::fromLatin1(text)).has_value()) << text;
  }
  EXPECT_THROW(Time::parse(u"2024-02-30"), foundation::FormatError);
}

TEST_F(TimeTest, WrittenTimesReadBackToTheMicrosecond) {
  for (const Time& time : {Time::fromLocal({2024, 5, 1, 13, 45, 10, 123456}), utc(2024, 5, 1, 13, 45, 10, 1),
                           Time::fromLocal({2024, 12, 24, 23, 59, 59, 999999}), Time::now()}) {
    const auto back = Time::tryParse(time.toIso8601());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, time) << time.toIso8601().toStdString();
  }
}

TEST_F(TimeTest, LocalTimesFollowDaylightSavingRules) {
  // Berlin: 2024-03-31 02:00 CET becomes 03:00 CEST; 2024-10-27 03:00 CEST becomes 02:00 CET.
  EXPECT_EQ(Time::fromLocal({2024, 3, 31, 1, 30}), utc(2024, 3, 31, 0, 30).toLocal());
  EXPECT_EQ(Time::fromLocal({2024, 3, 31, 3, 30}), utc(2024, 3, 31, 1, 30).toLocal());
  // 02:30 does not exist that night: it is taken with the winter offset and shows as 03:30.
  EXPECT_EQ(Time::fromLocal({2024, 3, 31, 2, 30}).toIso8601(), QStringLiteral("2024-03-31T03:30:00.000"));
  // 02:30 happens twice in October: the earlier (summer time) instant is meant.
  EXPECT_EQ(Time::fromLocal({2024, 10, 27, 2, 30}), utc(2024, 10, 27, 0, 30).toLocal());
  EXPECT_EQ(utc(2024, 10, 27, 1, 30).toIso8601(), QStringLiteral("2024-10-27T01:30:00.000Z"));
  EXPECT_EQ(utc(2024, 10, 27, 1, 30).toLocal().toIso8601(), QStringLiteral("2024-10-27T02:30:00.000"));
}

TEST_F(TimeTest, TheInjectedZoneDecidesLocalWallTime) {
  const Time instant = utc(2024, 5, 1, 22, 30);
  EXPECT_EQ(instant.toLocal().toIso8601(), QStringLiteral("2024-05-02T00:30:00.000"));
  clock_.setTimeZone(QTimeZone(QByteArrayLiteral("America/New_York")));
  EXPECT_EQ(instant.toLocal().toIso8601(), QStringLiteral("2024-05-01T18:30:00.000"));
  EXPECT_EQ(*Time::tryParse(u"2024-05-01T18:30:00"), instant.toLocal());
}

TEST_F(TimeTest, NowComesFromTheInjectedClock) {
  EXPECT_EQ(Time::now(), utc(2024, 5, 1, 12).toLocal());
  clock_.advance(std::chrono::microseconds(1500));
  EXPECT_EQ(Time::now().toIso8601(), QStringLiteral("2024-05-01T14:00:00.001500"));
  EXPECT_FALSE(Time::now().isUtc());
}

TEST_F(TimeTest, LocalDatesAndDaysBetweenForTodayAndYesterday) {
  // 23:30 UTC on 30 April is already 1 May in Berlin.
  EXPECT_EQ(utc(2024, 4, 30, 23, 30).localDate(), QDate(2024, 5, 1));
  EXPECT_EQ(utc(2024, 4, 30, 23, 30).localDate(kUtc), QDate(2024, 4, 30));
  const QDate today = Time::now().localDate();
  EXPECT_EQ(foundation::daysBetween(Time::fromLocal({2024, 4, 30, 23, 59}).localDate(), today), 1);
  EXPECT_EQ(foundation::daysBetween(Time::fromLocal({2024, 5, 1, 0, 0}).localDate(), today), 0);
  // The day of the DST change has 23 hours but is still one calendar day.
  EXPECT_EQ(foundation::daysBetween(QDate(2024, 3, 30), QDate(2024, 4, 1)), 2);
  EXPECT_EQ(utc(1969, 12, 31, 23, 59, 59).localDate(kUtc), QDate(1969, 12, 31));
}

TEST_F(TimeTest, OrdersInstantsWhateverTheFlag) {
  const Time earlier = utc(2024, 5, 1, 10);
  const Time later = Time::fromLocal({2024, 5, 1, 13});  // 11:00 UTC
  EXPECT_LT(earlier, later);
  EXPECT_TRUE(earlier.isAtSameMomentAs(earlier.toLocal()));
  EXPECT_NE(earlier, earlier.toLocal());
  EXPECT_EQ(later - earlier, std::chrono::hours(1));
  EXPECT_EQ(Time::fromMicrosecondsSinceEpoch(-1).millisecondsSinceEpoch(), -1);
}

}  // namespace
