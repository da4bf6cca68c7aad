#include "foundation/readable_time.h"

#include <QRegularExpression>

namespace foundation {

namespace {

// The locale's long date with abbreviated names: "ddd, MMM d, yyyy" from "dddd, MMMM d, yyyy".
QString mediumDatePattern(const QLocale& locale, bool withYear) {
  QString pattern = locale.dateFormat(QLocale::LongFormat);
  pattern.replace(QStringLiteral("dddd"), QStringLiteral("ddd"))
      .replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
  if (withYear) return pattern;
  // The year goes with what joins it to the rest: ", yyyy", " 'de' yyyy", "yyyy年", "yyyy 'г'.".
  static const QRegularExpression year(
      QStringLiteral(R"((?:\s*'[^']*')?[,\s]*y+(?:\s*'[^']*'\.?|年|년\s*)?)"));
  pattern.remove(year);
  return pattern.trimmed();
}

}  // namespace

// The locale's short time of day without the seconds that a C locale would show.
QString timeOfDayFormat(const QLocale& locale) {
  static const QRegularExpression seconds(QStringLiteral(R"([:.]ss?)"));
  return locale.timeFormat(QLocale::ShortFormat).remove(seconds);
}

ReadableTime readableTime(const Time& time, const Clock& clock, const QLocale& locale) {
  const QTimeZone zone = clock.timeZone();
  // A stored UTC time is read in the user's zone too.
  const CivilTime civil = time.toLocal().civil(zone);
  const QDate date(civil.year, civil.month, civil.day);
  const bool withYear = civil.year != clock.now().toLocal().civil(zone).year;
  return ReadableTime{
      .date = locale.toString(date, mediumDatePattern(locale, withYear)),
      .timeOfDay = locale.toString(QTime(civil.hour, civil.minute), timeOfDayFormat(locale)),
  };
}

}  // namespace foundation
