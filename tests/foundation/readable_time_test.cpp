#include "foundation/readable_time.h"

#include <gtest/gtest.h>

namespace {

using foundation::CivilTime;
using foundation::Time;

const QTimeZone kReaderZone(QByteArrayLiteral("Europe/Berlin"));

// Noon in Berlin on 16 December 2026, a Wednesday; "now" is in the same year.
const Time kDueNoon = Time::fromUtc(CivilTime{2026, 12, 16, 11, 46, 29, 813000});
const foundation::FakeClock kSameYear(Time::fromUtc(CivilTime{2026, 6, 1, 8}), kReaderZone);

TEST(ReadableTimeTest, WritesTheDateAndTimeOfDayInTheLocaleAndTheUsersZone) {
  struct Case {
    const char* locale;
    const char* date;
    const char* timeOfDay;
  };
  const Case cases[] = {
      {"en_US", "Wed, Dec 16", "12:46 PM"},
      {"en_GB", "Wed, 16 Dec", "12:46"},
      {"de_DE", "Mi., 16. Dez.", "12:46"},
      {"es_ES", "mié, 16 de dic", "12:46"},
      {"ja_JP", "12月16日水", "12:46"},
      // The programmers' locale has seconds in its short time; people's times do not.
      {"C", "Wed, 16 Dec", "12:46"},
  };
  for (const Case& c : cases) {
    const foundation::ReadableTime text =
        foundation::readableTime(kDueNoon, kSameYear, QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(text.date, QString::fromUtf8(c.date)) << c.locale;
    EXPECT_EQ(text.timeOfDay, QString::fromUtf8(c.timeOfDay)) << c.locale;
  }
}

TEST(ReadableTimeTest, WritesTheYearOnlyWhenItIsNotTheCurrentOne) {
  const foundation::FakeClock earlier(Time::fromUtc(CivilTime{2025, 12, 31, 12}), kReaderZone);
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  EXPECT_EQ(foundation::readableTime(kDueNoon, earlier, english).date, QStringLiteral("Wed, Dec 16, 2026"));
  EXPECT_EQ(foundation::readableTime(kDueNoon, kSameYear, english).date, QStringLiteral("Wed, Dec 16"));
  // Just before midnight UTC is already the next year in Berlin.
  const Time newYear = Time::fromUtc(CivilTime{2026, 12, 31, 23, 30});
  EXPECT_EQ(foundation::readableTime(newYear, kSameYear, english).date, QStringLiteral("Fri, Jan 1, 2027"));
  EXPECT_EQ(foundation::readableTime(newYear, kSameYear, english).timeOfDay, QStringLiteral("12:30 AM"));
}

}  // namespace
