#pragma once

#include "event_wait.h"

#include <QProcess>

#include <chrono>

namespace test {

// Waits until `process` has ended; true once it has, however early that was. QProcess::waitForFinished
// answers false for a process whose end the event loop has already taken in (any wait for a condition
// runs it), and it holds the event loop, so the test's own servers and windows would stand still meanwhile.
inline bool waitForEnd(QProcess& process, int timeoutMs = kEventWaitMs) {
  return runEventsUntil([&process] { return process.state() == QProcess::NotRunning; },
                        std::chrono::milliseconds(timeoutMs));
}

}  // namespace test
