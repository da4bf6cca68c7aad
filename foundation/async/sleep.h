#pragma once

#include "foundation/async/timer_source.h"

#include <QCoroTask>

#include <chrono>

namespace foundation::async {

// Waits for `delay` on the given (by default the process's) timer source.
QCoro::Task<> sleep(std::chrono::milliseconds delay);
QCoro::Task<> sleep(std::chrono::milliseconds delay, TimerSource& timers);

}  // namespace foundation::async
