#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <QtGlobal>

#include <chrono>
#include <compare>
#include <optional>

namespace foundation {

// A calendar date and wall-clock time without a zone. Years are astronomical (year 0 is 1 BC).
struct CivilTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;

  bool operator==(const CivilTime&) const = default;
};

// An instant with microsecond precision plus whether it is meant as UTC or as local wall time.
// The flag only changes how the instant is shown and written; comparisons order instants.
class Time {
 public:
  constexpr Time() = default;

  static Time fromMicrosecondsSinceEpoch(qint64 microseconds, bool utc = false);
  static Time fromMillisecondsSinceEpoch(qint64 milliseconds, bool utc = false);
  // The current time of currentClock(), as local time.
  static Time now();
  // The instant whose wall time in `zone` is `wall`. A wall time that a DST gap skips is taken with the
  // offset before the gap (so it lands after it); one that occurs twice is the earlier instant.
  static Time fromLocal(const CivilTime& wall);
  static Time fromLocal(const CivilTime& wall, const QTimeZone& zone);
  static Time fromUtc(const CivilTime& wall);

  // Lenient ISO-8601 reader: a date alone, or a date and a time joined by "T" or a space; minutes,
  // seconds and fraction optional; fraction digits after the sixth are ignored; "Z" or a numeric offset
  // (+hh, +hh:mm, +hhmm) gives a UTC time, no zone a local time. Impossible dates and times are refused.
  static std::optional<Time> tryParse(QStringView text);
  static std::optional<Time> tryParse(QStringView text, const QTimeZone& zone);
  // As tryParse, but a text that is not a time raises FormatError.
  static Time parse(QStringView text);

  qint64 microsecondsSinceEpoch() const { return micros_; }
  // Rounded towards the past, so a time before the epoch keeps its calendar second.
  qint64 millisecondsSinceEpoch() const;
  bool isUtc() const { return utc_; }
  Time toUtc() const { return fromMicrosecondsSinceEpoch(micros_, true); }
  Time toLocal() const { return fromMicrosecondsSinceEpoch(micros_, false); }

  // Wall time: in UTC for a UTC time, otherwise in the given (or the current clock's) zone.
  CivilTime civil() const;
  CivilTime civil(const QTimeZone& zone) const;
  // The calendar day of this instant in the local zone, whatever the flag says.
  QDate localDate() const;
  QDate localDate(const QTimeZone& zone) const;

  // "2024-05-01T13:45:10.123" with three more digits only when the microseconds are not zero;
  // a UTC time ends in "Z". Local times are written as wall time of the given (or current) zone.
  QString toIso8601() const;
  QString toIso8601(const QTimeZone& zone) const;

  Time operator+(std::chrono::microseconds by) const {
    return fromMicrosecondsSinceEpoch(micros_ + by.count(), utc_);
  }
  Time operator-(std::chrono::microseconds by) const {
    return fromMicrosecondsSinceEpoch(micros_ - by.count(), utc_);
  }
  std::chrono::microseconds operator-(const Time& other) const {
    return std::chrono::microseconds(micros_ - other.micros_);
  }

  bool isAtSameMomentAs(const Time& other) const { return micros_ == other.micros_; }
  // Equal means the same instant with the same flag, as a copy would be.
  bool operator==(const Time& other) const = default;
  std::weak_ordering operator<=>(const Time& other) const { return micros_ <=> other.micros_; }

 private:
  qint64 micros_ = 0;
  bool utc_ = false;
};

// Whole calendar days from `from` to `to` (negative when `to` is earlier): the basis of "Today"/"Yesterday".
qint64 daysBetween(const QDate& from, const QDate& to);

}  // namespace foundation
