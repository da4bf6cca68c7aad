#pragma once

#include "foundation/clock.h"
#include "foundation/json.h"
#include "print_qstring.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace test {

inline foundation::Json json(const char* text) { return foundation::parseJson(QString::fromUtf8(text)); }

// A fixed clock and zone for the readers that fall back to "now".
class FixedClockTest : public ::testing::Test {
 protected:
  foundation::FakeClock clock_{foundation::Time::fromLocal({2024, 5, 1, 13, 45, 10, 123456},
                                                           QTimeZone(QByteArrayLiteral("Europe/Berlin"))),
                               QTimeZone(QByteArrayLiteral("Europe/Berlin"))};
  foundation::ClockOverride override_{clock_};
};

}  // namespace test
