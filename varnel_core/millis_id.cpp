/*
 * Hands out increasing ids without a lock, through one process-wide atomic.
 */
#include "varnel_core/millis_id.h"

#include "foundation/clock.h"

#include <algorithm>
#include <atomic>

namespace varnel {

namespace {

std::atomic<qint64> lastId{0};

}  // namespace

QString newMillisId() {
  const qint64 now = foundation::currentClock().now().millisecondsSinceEpoch();
  qint64 previous = lastId.load();
  qint64 next = 0;
  // A failed exchange reloads previous, so next is worked out again; previous 1000 and now 998
  // give 1001.
  do {
    next = std::max(now, previous + 1);
  } while (!lastId.compare_exchange_weak(previous, next));
  return QString::number(next);
}

}  // namespace varnel
