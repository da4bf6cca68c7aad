#include "record_test_support.h"

#include "varnel_core/millis_id.h"

namespace {

using MillisId = test::FixedClockTest;

TEST_F(MillisId, IdsWithinOneMillisecondOrAfterTheClockSteppedBackNeverRepeat) {
  const qint64 now = clock_.now().millisecondsSinceEpoch();
  const qint64 first = varnel::newMillisId().toLongLong();
  EXPECT_GE(first, now);
  const qint64 second = varnel::newMillisId().toLongLong();
  EXPECT_EQ(second, first + 1);
  clock_.advance(std::chrono::hours(-1));
  EXPECT_EQ(varnel::newMillisId().toLongLong(), first + 2);
}

TEST_F(MillisId, FollowsTheClockWhenItIsAhead) {
  // Ids earlier in the process may stand ahead of the fixed clock: go a year past the latest.
  const qint64 latest = varnel::newMillisId().toLongLong();
  clock_.advance(std::chrono::milliseconds(latest - clock_.now().millisecondsSinceEpoch()) +
                 std::chrono::hours(24 * 365));
  const QString id = varnel::newMillisId();
  EXPECT_EQ(id, QString::number(clock_.now().millisecondsSinceEpoch()));
}

}  // namespace
