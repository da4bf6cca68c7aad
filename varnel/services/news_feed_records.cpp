/*
 * Turns the date text of a story into a point in time, and that time into the age line shown with
 * it. Text is tried as ISO-8601 first and as a mail date second; a mail date is converted to UTC
 * by its zone. Text that fits neither form yields no time, which the label reports as unavailable
 * instead of failing.
 */
#include "varnel/services/news_feed_records.h"

#include "foundation/regex.h"

#include <QDate>

#include <array>
#include <chrono>

namespace varnel::services {

namespace {

using namespace std::chrono_literals;

// Names are compared in lower case and in English, whatever the system language: "Sep" is found at
// index 8 and gives 9.
std::optional<int> monthNumber(const QString& name) {
  static const std::array<QString, 12> months = {
      QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("apr"),
      QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("aug"),
      QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
  const QString lower = name.toLower();
  for (std::size_t i = 0; i < months.size(); ++i) {
    if (months[i] == lower) {
      return static_cast<int>(i) + 1;
    }
  }
  return std::nullopt;
}

std::optional<foundation::Time> parseMailDate(const QString& text) {
  static const foundation::Regex mailDate(
      QStringLiteral("^(?:[A-Za-z]{3},\\s*)?(\\d{1,2})\\s+([A-Za-z]{3})\\s+(\\d{4})\\s+(\\d{2}):(\\d{2})"
                     "(?::(\\d{2}))?\\s+([+-]\\d{4}|GMT|UTC|Z)$"),
      u"i");
  const auto match = mailDate.match(text.trimmed());
  if (!match) {
    return std::nullopt;
  }
  const int day = match->captured(1).toInt();
  const auto month = monthNumber(match->captured(2));
  const int year = match->captured(3).toInt();
  const int hour = match->captured(4).toInt();
  const int minute = match->captured(5).toInt();
  const int second = match->matched(6) ? match->captured(6).toInt() : 0;
  // The pattern fixes only the digit counts, so the ranges are checked here: 31 Feb fits the
  // pattern but fails QDate::isValid. Seconds stop at 59, so a leap second written as 60 gives no
  // date.
  if (!month || day < 1 || hour > 23 || minute > 59 || second > 59 || !QDate::isValid(year, *month, day)) {
    return std::nullopt;
  }
  const foundation::Time utc =
      foundation::Time::fromUtc(foundation::CivilTime{year, *month, day, hour, minute, second, 0});
  const QString zone = match->captured(7);
  if (zone[0] != QLatin1Char('+') && zone[0] != QLatin1Char('-')) {
    return utc;
  }
  const int zoneHours = zone.mid(1, 2).toInt();
  const int zoneMinutes = zone.mid(3, 2).toInt();
  if (zoneHours > 23 || zoneMinutes > 59) {
    return std::nullopt;
  }
  const std::chrono::microseconds offset = std::chrono::hours(zoneHours) + std::chrono::minutes(zoneMinutes);
  // A zone ahead of UTC shows a later clock, so its offset is subtracted: 10:00:00 +0530 becomes
  // 04:30:00 UTC, while 10:00:00 -0530 becomes 15:30:00.
  return zone[0] == QLatin1Char('+') ? utc - offset : utc + offset;
}

QString ago(qint64 count, const char* unit) {
  return QStringLiteral("Published %1 %2%3 ago")
      .arg(count)
      .arg(QLatin1String(unit), count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

std::optional<foundation::Time> parseNewsDate(const QString& text) {
  if (const auto iso = foundation::Time::tryParse(text)) {
    return iso;
  }
  return parseMailDate(text);
}

QString publicationLabel(const std::optional<foundation::Time>& published, const foundation::Time& now) {
  if (!published || *published - now > std::chrono::microseconds(5min)) {
    return QStringLiteral("Publication time unavailable");
  }
  const std::chrono::microseconds age = now - *published;
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(age).count();
  // Also takes the negative ages let through above: a story dated four minutes ahead has -4
  // minutes and reads as just now.
  if (minutes < 1) {
    return QStringLiteral("Published just now");
  }
  // The largest unit is tried first and duration_cast drops the rest: 47 hours read as 1 day, 90
  // minutes as 1 hour.
  if (const auto days = std::chrono::duration_cast<std::chrono::days>(age).count(); days >= 1) {
    return ago(days, "day");
  }
  if (const auto hours = std::chrono::duration_cast<std::chrono::hours>(age).count(); hours >= 1) {
    return ago(hours, "hour");
  }
  return ago(minutes, "minute");
}

std::optional<foundation::Time> TrendingSearch::publicationTime() const { return parseNewsDate(pubDate); }

QString TrendingSearch::publicationLabel(const foundation::Time& now) const {
  return services::publicationLabel(publicationTime(), now);
}

}  // namespace varnel::services
