#pragma once

#include "foundation/clock.h"
#include "foundation/time.h"

#include <QLocale>
#include <QString>

namespace foundation {

// A time as people read it, in their locale and the clock's zone: "Wed, Dec 16" and "7:46 AM" in
// American English, "Mi., 16. Dez." and "07:46" in German. The year is written only when it is not the
// clock's current one, and the time of day never has seconds.
struct ReadableTime {
  QString date;
  QString timeOfDay;
};

ReadableTime readableTime(const Time& time, const Clock& clock, const QLocale& locale = QLocale());
// The format of the time of day above ("h:mm AP", "HH:mm"), for fields where the user enters one.
QString timeOfDayFormat(const QLocale& locale = QLocale());

}  // namespace foundation
