/*
 * Converts between instants, counted in microseconds since the epoch, and calendar fields or ISO
 * text. Reading goes from the pattern's groups to a CivilTime, is checked, and becomes an instant
 * through fromLocal or fromUtc; writing goes back through civil(). The arithmetic treats a wall
 * time as if it were UTC and then shifts it by the zone's offset. Overloads without a zone take
 * the one of the current clock. Divisions of instants round down, so times before the epoch land
 * on the right second and day.
 */
#include "foundation/time.h"

#include "foundation/clock.h"
#include "foundation/errors.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace foundation {

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kSecondsPerDay = 86'400;
constexpr qint64 kJulianDayOfEpoch = 2'440'588;

// C++ division cuts towards zero, so -1 / 1000 is 0; this gives -1. One is taken off only when
// there is a remainder and the signs differ, so -2000 by 1000 stays -2.
qint64 floorDiv(qint64 value, qint64 by) {
  const qint64 quotient = value / by;
  return (value % by != 0 && (value < 0) != (by < 0)) ? quotient - 1 : quotient;
}

qint64 floorMod(qint64 value, qint64 by) { return value - floorDiv(value, by) * by; }

// Offset of `zone` from UTC, in seconds, at the given UTC second.
qint64 offsetAt(const QTimeZone& zone, qint64 utcSeconds) {
  return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::UTC));
}

bool isValidDate(int year, int month, int day) {
  // ok() knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
  return year_month_day(std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                        std::chrono::day(static_cast<unsigned>(day)))
      .ok();
}

// Seconds since the epoch of a wall time read as if it were UTC.
qint64 wallSeconds(const CivilTime& wall) {
  // A day past the end of its month would run on into the next one here, so tryParse checks the
  // date before it converts.
  const sys_days date{year_month_day(std::chrono::year(wall.year),
                                     std::chrono::month(static_cast<unsigned>(wall.month)),
                                     std::chrono::day(static_cast<unsigned>(wall.day)))};
  return static_cast<qint64>(date.time_since_epoch().count()) * kSecondsPerDay + wall.hour * 3600 +
         wall.minute * 60 + wall.second;
}

// Each floored step leaves a remainder that is not negative: -1 microsecond is second -1, day -1
// and second 86,399 of that day, which gives 1969-12-31 23:59:59.999999.
CivilTime civilOfWallMicros(qint64 micros) {
  const qint64 seconds = floorDiv(micros, kMicrosPerSecond);
  const qint64 dayNumber = floorDiv(seconds, kSecondsPerDay);
  const qint64 secondOfDay = seconds - dayNumber * kSecondsPerDay;
  const year_month_day date{sys_days{days{dayNumber}}};
  return CivilTime{static_cast<int>(date.year()),
                   static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day())),
                   static_cast<int>(secondOfDay / 3600),
                   static_cast<int>(secondOfDay / 60 % 60),
                   static_cast<int>(secondOfDay % 60),
                   static_cast<int>(floorMod(micros, kMicrosPerSecond))};
}

// Appends a non-negative number with at least `width` digits. Lists of stored records write two times per
// record, so this stays free of formatting machinery.
void appendPadded(QString& text, qint64 value, int width) {
  // Digits are collected last first and appended in reverse: 45 with width 4 is stored as 5, 4, 0,
  // 0 and written "0045". A qint64 has at most 19 digits, so the buffer holds any value at the
  // widths used here.
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count < width) digits[count++] = '0';
  while (count > 0) text.append(QLatin1Char(digits[--count]));
}

// Years beyond four digits get a sign and six digits, a form isoPattern also reads: 12345 is
// written "+012345", and -44 is "-0044".
void appendYear(QString& text, int year) {
  if (year < 0) text.append(QLatin1Char('-'));
  if (year >= -9999 && year <= 9999) {
    appendPadded(text, std::abs(year), 4);
    return;
  }
  if (year > 0) text.append(QLatin1Char('+'));
  appendPadded(text, std::abs(year), 6);
}

// tryParse relies on the group numbers: 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8
// the whole zone, 9 its sign, 10 and 11 its hours and minutes. In "20240501" the year first takes
// six digits, then gives back two so that month and day can match. The closing \z refuses a
// trailing line break, which $ would let through.
const QRegularExpression& isoPattern() {
  static const QRegularExpression pattern(
      QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                     R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                     R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?\z)"));
  return pattern;
}

// A group that took no part in the match is empty and counts as 0, so "2024-05-01T13" means
// 13:00:00.
int capturedInt(const QRegularExpressionMatch& match, int group) {
  const QStringView text = match.capturedView(group);
  return text.isEmpty() ? 0 : text.toInt();
}

// The first six fraction digits as microseconds; later digits are below our precision.
int fractionMicros(QStringView digits) {
  // Missing digits count as zeros on the right: "5" gives 500000, and "1234567" gives 123456.
  int micros = 0;
  for (int i = 0; i < 6; ++i) {
    micros = micros * 10 + (i < digits.size() ? digits[i].digitValue() : 0);
  }
  return micros;
}

}  // namespace

Time Time::fromMicrosecondsSinceEpoch(qint64 microseconds, bool utc) {
  Time time;
  time.micros_ = microseconds;
  time.utc_ = utc;
  return time;
}

Time Time::fromMillisecondsSinceEpoch(qint64 milliseconds, bool utc) {
  return fromMicrosecondsSinceEpoch(milliseconds * 1000, utc);
}

Time Time::now() { return currentClock().now(); }

Time Time::fromLocal(const CivilTime& wall) { return fromLocal(wall, currentClock().timeZone()); }

Time Time::fromLocal(const CivilTime& wall, const QTimeZone& zone) {
  const qint64 asUtc = wallSeconds(wall);
  // Around a transition the wall time may exist under either offset: try both, keep the earlier
  // instant that really shows this wall time, and fall back to the earlier offset inside a gap.
  const qint64 offsetBefore = offsetAt(zone, asUtc - kSecondsPerDay);
  // The wall time is only read as UTC here, so it can be hours away from the real instant; a full
  // day on each side is enough to see both offsets.
  const qint64 offsetAfter = offsetAt(zone, asUtc + kSecondsPerDay);
  std::optional<qint64> best;
  for (const qint64 offset : {offsetBefore, offsetAfter}) {
    const qint64 candidate = asUtc - offset;
    // When clocks go back from +2 to +1 at 01:00 UTC, 02:30 fits both offsets, as 00:30 and 01:30
    // UTC, and the earlier one wins.
    if (offsetAt(zone, candidate) == offset && (!best || candidate < *best)) {
      best = candidate;
    }
  }
  // When clocks go forward from +1 to +2 at 01:00 UTC, 02:30 fits neither offset. The offset
  // before gives 01:30 UTC, which shows as 03:30.
  const qint64 seconds = best.value_or(asUtc - offsetBefore);
  return fromMicrosecondsSinceEpoch(seconds * kMicrosPerSecond + wall.microsecond, false);
}

Time Time::fromUtc(const CivilTime& wall) {
  return fromMicrosecondsSinceEpoch(wallSeconds(wall) * kMicrosPerSecond + wall.microsecond, true);
}

std::optional<Time> Time::tryParse(QStringView text) { return tryParse(text, currentClock().timeZone()); }

std::optional<Time> Time::tryParse(QStringView text, const QTimeZone& zone) {
  const QRegularExpressionMatch match = isoPattern().match(text);
  if (!match.hasMatch()) {
    return std::nullopt;
  }
  CivilTime wall;
  wall.year = match.capturedView(1).toInt();
  wall.month = capturedInt(match, 2);
  wall.day = capturedInt(match, 3);
  wall.hour = capturedInt(match, 4);
  wall.minute = capturedInt(match, 5);
  wall.second = capturedInt(match, 6);
  wall.microsecond = fractionMicros(match.capturedView(7));
  // The pattern only counts digits, so ranges are checked here; hour 24 and second 60 are refused
  // too.
  if (!isValidDate(wall.year, wall.month, wall.day) || wall.hour > 23 || wall.minute > 59 ||
      wall.second > 59) {
    return std::nullopt;
  }
  if (match.capturedView(8).isEmpty()) {
    return fromLocal(wall, zone);
  }
  const int offsetHours = capturedInt(match, 10);
  const int offsetMinutes = capturedInt(match, 11);
  if (offsetHours > 23 || offsetMinutes > 59) {
    return std::nullopt;
  }
  // The sign covers hours and minutes together, so "-03:30" is -12,600 seconds. The offset is
  // subtracted to reach UTC: 12:00+02:00 is 10:00 UTC. "Z" leaves these groups empty and shifts
  // nothing.
  const qint64 offsetSign = match.capturedView(9) == u"-" ? -1 : 1;
  const qint64 offsetMicros = offsetSign * (offsetHours * 3600 + offsetMinutes * 60) * kMicrosPerSecond;
  return fromMicrosecondsSinceEpoch(fromUtc(wall).microsecondsSinceEpoch() - offsetMicros, true);
}

Time Time::parse(QStringView text) {
  if (auto time = tryParse(text)) {
    return *time;
  }
  throw FormatError(QStringLiteral("Invalid date and time: \"%1\".").arg(text));
}

qint64 Time::millisecondsSinceEpoch() const { return floorDiv(micros_, 1000); }

CivilTime Time::civil() const { return civil(currentClock().timeZone()); }

CivilTime Time::civil(const QTimeZone& zone) const {
  if (utc_) {
    return civilOfWallMicros(micros_);
  }
  const qint64 offset = offsetAt(zone, floorDiv(micros_, kMicrosPerSecond));
  return civilOfWallMicros(micros_ + offset * kMicrosPerSecond);
}

QDate Time::localDate() const { return localDate(currentClock().timeZone()); }

QDate Time::localDate(const QTimeZone& zone) const {
  // The offset is added before the day is cut off: 1970-01-01 23:30 UTC at +2 hours is second
  // 91,800, which is day 1, so the date is 1970-01-02.
  const qint64 offset = offsetAt(zone, floorDiv(micros_, kMicrosPerSecond));
  const qint64 wallSecondsSinceEpoch = floorDiv(micros_, kMicrosPerSecond) + offset;
  return QDate::fromJulianDay(floorDiv(wallSecondsSinceEpoch, kSecondsPerDay) + kJulianDayOfEpoch);
}

QString Time::toIso8601() const { return toIso8601(currentClock().timeZone()); }

QString Time::toIso8601(const QTimeZone& zone) const {
  const CivilTime wall = civil(zone);
  QString text;
  text.reserve(32);
  appendYear(text, wall.year);
  text.append(QLatin1Char('-'));
  appendPadded(text, wall.month, 2);
  text.append(QLatin1Char('-'));
  appendPadded(text, wall.day, 2);
  text.append(QLatin1Char('T'));
  appendPadded(text, wall.hour, 2);
  text.append(QLatin1Char(':'));
  appendPadded(text, wall.minute, 2);
  text.append(QLatin1Char(':'));
  appendPadded(text, wall.second, 2);
  text.append(QLatin1Char('.'));
  // Microseconds are written as two groups of three: 1005 gives "001" and "005", while 120000
  // gives "120" alone.
  appendPadded(text, wall.microsecond / 1000, 3);
  if (wall.microsecond % 1000 != 0) {
    appendPadded(text, wall.microsecond % 1000, 3);
  }
  // Local text carries no offset, so it has to be read back with the same zone to name the same
  // instant.
  if (utc_) {
    text += QLatin1Char('Z');
  }
  return text;
}

// QDate gives 0 when either date is invalid, the same as for equal days.
qint64 daysBetween(const QDate& from, const QDate& to) { return from.daysTo(to); }

}  // namespace foundation
