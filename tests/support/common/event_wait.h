#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace test {

// How long a test waits for something it expects to happen. Long, so that only a hang fails on a busy
// machine: a wait ends as soon as the event is seen, so a passing test never pays for it.
inline constexpr int kEventWaitMs = 60000;

// How long a check that something did not happen lets the event loop run first. Such a check cannot
// wait for an event; a slow machine can only make it pass more often, never fail a sound build.
inline constexpr int kQuietWaitMs = 500;

// Runs the event loop until `done` holds or the time is up; true when it holds. QTest::qWaitFor sleeps
// 10 ms between its rounds, so a page load, which hops between threads many times, waits at every hop
// and takes seconds instead of a tenth of one; this waits for the next event instead.
inline bool runEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  // Wakes the wait for a condition that no event announces.
  QTimer tick;
  tick.start(10);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

}  // namespace test
