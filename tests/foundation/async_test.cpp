/*
 * Tests the coroutine helpers that the rest of the program waits on, nearly all of them against a
 * FakeTimerSource, so that time moves only when a test calls advance(). A task is handed to
 * capture(), which runs it to its first wait and leaves the result in an Outcome; the test then
 * advances time and looks at what has finished. Exact limits are checked by stopping one
 * millisecond short first. The last test uses real timers to cover the event loop.
 */
#include "foundation/async/completion.h"
#include "foundation/async/debouncer.h"
#include "foundation/async/generation.h"
#include "foundation/async/lifetime.h"
#include "foundation/async/shared_task.h"
#include "foundation/async/single_flight.h"
#include "foundation/async/sleep.h"
#include "foundation/async/spawn.h"
#include "foundation/async/timeout.h"
#include "foundation/async/timer_source.h"
#include "foundation/async/write_chain.h"
#include "foundation/clock.h"
#include "foundation/errors.h"

#include "run_task.h"

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using foundation::async::FakeTimerSource;
using foundation::async::sleep;

// The outcome of a task the test drives by moving fake time.
template <typename T>
struct Outcome {
  // Set after success and after a caught failure alike, so a test can tell "still waiting" from
  // "ended without a value".
  bool done = false;
  std::optional<T> value;
  QString error;
};

// The returned task is dropped by the callers: a QCoro task starts at once and keeps running after
// its Task object is gone. Since out is a reference, the Outcome must live until the task has
// ended. Only a UserError is caught; anything else would leave done false.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T>& out) {
  try {
    out.value = co_await std::move(task);
  } catch (const foundation::UserError& e) {
    out.error = e.message();
  }
  out.done = true;
}

QCoro::Task<int> valueAfter(FakeTimerSource& timers, std::chrono::milliseconds delay, int value) {
  co_await sleep(delay, timers);
  co_return value;
}

// The exception comes after a wait, so it passes through the helper under test while that helper
// is suspended and not during the call itself.
QCoro::Task<int> failureAfter(FakeTimerSource& timers, std::chrono::milliseconds delay, QString message) {
  co_await sleep(delay, timers);
  throw foundation::StateError(message);
}

TEST(FakeTimers, SleepEndsExactlyWhenItsTimeHasComeAndMovesTheClock) {
  foundation::FakeClock clock;
  FakeTimerSource timers(&clock);
  Outcome<int> out;
  capture(valueAfter(timers, 1000ms, 7), out);
  timers.advance(999ms);
  EXPECT_FALSE(out.done);
  timers.advance(1ms);
  EXPECT_TRUE(out.done);
  EXPECT_EQ(out.value, 7);
  // The clock starts at zero, and 999 ms plus 1 ms make 1,000,000 microseconds, so the timers move
  // the clock they were given by exactly the time advanced.
  EXPECT_EQ(clock.now().microsecondsSinceEpoch(), 1'000'000);
  EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST(FakeTimers, ChainedWaitsWithinOneAdvanceAllFireInOrder) {
  FakeTimerSource timers;
  std::vector<int> order;
  // The coroutine uses captures after its waits, so the closure has to outlive it. Keeping it in a
  // named variable does that; calling a temporary lambda would not.
  auto steps = [&]() -> QCoro::Task<int> {
    co_await sleep(10ms, timers);
    order.push_back(1);
    co_await sleep(10ms, timers);
    order.push_back(2);
    co_return 0;
  };
  Outcome<int> out, between;
  capture(steps(), out);
  capture(valueAfter(timers, 15ms, 3), between);
  // The second sleep is created while this call is running and counts from 10 ms, the fake time at
  // which the first one ended. It is therefore due at 20 ms, still inside the 25 ms, and the
  // unrelated wait ends between the two at 15 ms.
  timers.advance(25ms);
  EXPECT_TRUE(out.done);
  EXPECT_EQ(between.value, 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(Timeout, AnswersInTimeOrRaisesAtTheLimit) {
  FakeTimerSource timers;
  using foundation::async::timeout;
  Outcome<int> quick, slow, failing, instant;
  // Four tasks under the same limit of 10 s: one ends at 5 s, one would need 20 s, one fails at 3
  // s, and one is finished before any time passes.
  capture(timeout(valueAfter(timers, 5s, 1), 10s, QStringLiteral("Too slow."), timers), quick);
  capture(timeout(valueAfter(timers, 20s, 2), 10s, QStringLiteral("News took too long to load."), timers),
          slow);
  capture(
      timeout(failureAfter(timers, 3s, QStringLiteral("Offline.")), 10s, QStringLiteral("Too slow."), timers),
      failing);
  capture(timeout([]() -> QCoro::Task<int> { co_return 4; }(), 10s, QStringLiteral("Too slow."), timers),
          instant);
  EXPECT_TRUE(instant.done);
  EXPECT_EQ(instant.value, 4);

  timers.advance(5s);
  EXPECT_EQ(quick.value, 1);
  EXPECT_EQ(failing.error, QStringLiteral("Offline."));
  // Brings the total to 9.999 s, one millisecond short of the limit.
  timers.advance(4999ms);
  EXPECT_FALSE(slow.done);
  timers.advance(1ms);
  EXPECT_TRUE(slow.done);
  EXPECT_EQ(slow.error, QStringLiteral("News took too long to load."));
  // The outrun task still ends on its own; its late result goes nowhere.
  timers.advance(10s);
  EXPECT_EQ(slow.value, std::nullopt);
  EXPECT_EQ(timers.pendingCount(), 0u);
}

// capture() keeps only the message, so the type of the exception is checked here with a catch of
// its own.
TEST(Timeout, RaisesATimeoutError) {
  FakeTimerSource timers;
  bool timedOut = false;
  auto run = [&]() -> QCoro::Task<> {
    try {
      co_await foundation::async::timeout(valueAfter(timers, 2s, 1), 1s, QStringLiteral("Late."), timers);
    } catch (const foundation::TimeoutError&) {
      timedOut = true;
    }
  };
  run();
  // Passes both the limit at 1 s and the end of the inner task at 2 s, so no timer is left behind.
  timers.advance(2s);
  EXPECT_TRUE(timedOut);
}

TEST(SingleFlight, ConcurrentCallersOfOneKeyShareOneTask) {
  FakeTimerSource timers;
  foundation::async::SingleFlight<int> flights;
  int starts = 0;
  // fetch() returns a function that starts the task instead of starting it itself. The counter
  // therefore shows how often the flight group really began work: a caller who joins a running
  // task never has its function called.
  auto fetch = [&](int value) {
    return [&, value] {
      ++starts;
      return valueAfter(timers, 100ms, value);
    };
  };
  Outcome<int> a, b, c;
  capture(flights.run(QStringLiteral("feed"), fetch(1)), a);
  timers.advance(50ms);
  capture(flights.run(QStringLiteral("feed"), fetch(2)), b);
  capture(flights.run(QStringLiteral("other"), fetch(3)), c);
  EXPECT_EQ(starts, 2);
  EXPECT_TRUE(flights.isRunning(QStringLiteral("feed")));
  // Now at 100 ms: "feed" began at 0 and ends, giving both callers the 1 of the first function and
  // not the 2 of the second. "other" began at 50 ms and needs until 150 ms.
  timers.advance(50ms);
  EXPECT_EQ(a.value, 1);
  EXPECT_EQ(b.value, 1);
  EXPECT_FALSE(flights.isRunning(QStringLiteral("feed")));
  timers.advance(50ms);
  EXPECT_EQ(c.value, 3);

  // Finished: the next caller starts afresh.
  Outcome<int> d;
  capture(flights.run(QStringLiteral("feed"), fetch(4)), d);
  timers.advance(100ms);
  EXPECT_EQ(d.value, 4);
  EXPECT_EQ(starts, 3);
}

TEST(SingleFlight, EveryCallerSeesTheSharedFailure) {
  FakeTimerSource timers;
  foundation::async::SingleFlight<int> flights;
  auto failing = [&] { return failureAfter(timers, 10ms, QStringLiteral("Refresh failed.")); };
  Outcome<int> a, b;
  capture(flights.run(QStringLiteral("token"), failing), a);
  capture(flights.run(QStringLiteral("token"), failing), b);
  timers.advance(10ms);
  EXPECT_EQ(a.error, QStringLiteral("Refresh failed."));
  EXPECT_EQ(b.error, QStringLiteral("Refresh failed."));
  // A failure must free the key just as a success does, or later callers would be tied to a task
  // that has already ended.
  EXPECT_FALSE(flights.isRunning(QStringLiteral("token")));
}

TEST(WriteChain, WritesRunOneAfterAnotherInCallOrderWhateverTheirDuration) {
  FakeTimerSource timers;
  foundation::async::WriteChain chain;
  QStringList log;
  // Builds a write that has not begun; it logs its start only when the chain calls it. The inner
  // closure's captures are read again after the wait, so it must live as long as its coroutine.
  auto write = [&](QString name, std::chrono::milliseconds duration, bool fail) {
    return [&log, &timers, name, duration, fail]() -> QCoro::Task<QString> {
      log << QStringLiteral("start ") + name;
      co_await sleep(duration, timers);
      log << QStringLiteral("end ") + name;
      if (fail) {
        throw foundation::StateError(QStringLiteral("Could not write ") + name + QLatin1Char('.'));
      }
      const QString written = name;
      co_return written;
    };
  };
  Outcome<QString> a, b, c;
  capture(chain.enqueue(write(QStringLiteral("a"), 30ms, false)), a);
  capture(chain.enqueue(write(QStringLiteral("b"), 10ms, true)), b);
  capture(chain.enqueue(write(QStringLiteral("c"), 0ms, false)), c);
  // Only the first write has begun; the others wait for it, although both would take less time.
  EXPECT_EQ(log, QStringList{QStringLiteral("start a")});
  // The three writes need 30, 10 and 0 ms one after another, 40 ms in all. The failure of "b"
  // reaches its own caller and does not keep "c" from running.
  timers.advance(100ms);
  EXPECT_EQ(log, (QStringList{QStringLiteral("start a"), QStringLiteral("end a"), QStringLiteral("start b"),
                              QStringLiteral("end b"), QStringLiteral("start c"), QStringLiteral("end c")}));
  EXPECT_EQ(a.value, QStringLiteral("a"));
  EXPECT_EQ(b.error, QStringLiteral("Could not write b."));
  EXPECT_EQ(c.value, QStringLiteral("c"));
}

TEST(WriteChain, IdleWaitsForEverythingQueuedSoFar) {
  FakeTimerSource timers;
  foundation::async::WriteChain chain;
  bool idle = false;
  Outcome<int> write;
  capture(chain.enqueue([&] { return valueAfter(timers, 20ms, 1); }), write);
  // The chain and the flag are parameters and not captures, because this closure is a temporary
  // that is gone while the coroutine still waits.
  [](foundation::async::WriteChain& chain, bool& idle) -> QCoro::Task<> {
    co_await chain.idle();
    idle = true;
  }(chain, idle);
  timers.advance(19ms);
  EXPECT_FALSE(idle);
  timers.advance(1ms);
  EXPECT_TRUE(idle);
  EXPECT_EQ(write.value, 1);
}

TEST(Debouncer, RunsTheLastActionOnceCallsPause) {
  FakeTimerSource timers;
  foundation::async::Debouncer debouncer(300ms, timers);
  QStringList ran;
  debouncer.call([&] { ran << QStringLiteral("a"); });
  timers.advance(100ms);
  debouncer.call([&] { ran << QStringLiteral("b"); });
  // "b" was called at 100 ms and restarted the pause, so it is due at 400 ms. This stops at 399
  // ms, long after "a" alone would have run.
  timers.advance(299ms);
  EXPECT_TRUE(ran.isEmpty());
  timers.advance(1ms);
  EXPECT_EQ(ran, QStringList{QStringLiteral("b")});
  EXPECT_FALSE(debouncer.isPending());
  debouncer.call([&] { ran << QStringLiteral("c"); });
  debouncer.cancel();
  timers.advance(1s);
  EXPECT_EQ(ran, QStringList{QStringLiteral("b")});
}

TEST(Debouncer, WithALongestWaitRunsTheLastActionThenEvenWhileCallsGoOn) {
  FakeTimerSource timers;
  foundation::async::Debouncer debouncer(300ms, timers, 1000ms);
  QStringList ran;
  for (int call = 0; call < 12; ++call) {
    // The calls come every 200 ms, which never leaves the 300 ms pause room to end, so during the
    // loop only the longest wait can cause a run.
    debouncer.call([&ran, call] { ran << QString::number(call); });
    timers.advance(200ms);
  }
  // Due at 1000 ms (after call 4) and again 1000 ms after call 5, the first one after that run.
  EXPECT_EQ(ran, (QStringList{"4", "9"}));
  // The last call, 11, came at 2200 ms and the loop ended at 2400 ms. Its pause ends at 2500 ms,
  // within this step and well before a longest wait would.
  timers.advance(300ms);
  EXPECT_EQ(ran, (QStringList{"4", "9", "11"}));
  EXPECT_FALSE(debouncer.isPending());
  timers.advance(5s);
  EXPECT_EQ(ran.size(), 3) << "nothing runs twice";
  debouncer.call([&] { ran << QStringLiteral("cancelled"); });
  debouncer.cancel();
  timers.advance(5s);
  EXPECT_EQ(ran.size(), 3);
}

TEST(Lifetime, ATokenTellsAfterAWaitThatTheOwnerIsGone) {
  FakeTimerSource timers;
  struct Owner {
    foundation::async::LifetimeGuard guard;
    int touched = 0;
  };
  auto owner = std::make_unique<Owner>();
  bool stoppedQuietly = false;
  [](Owner* self, FakeTimerSource& timers, bool& stopped) -> QCoro::Task<> {
    // The token is taken while the owner still exists. After the wait it has to be checked before
    // self is used, since self may then point to a destroyed object.
    const auto alive = self->guard.token();
    co_await sleep(10ms, timers);
    if (!alive) {
      stopped = true;
      co_return;
    }
    ++self->touched;
  }(owner.get(), timers, stoppedQuietly);
  // Destroys the owner while the coroutine is asleep, so the increment after the check must not be
  // reached.
  owner.reset();
  timers.advance(10ms);
  EXPECT_TRUE(stoppedQuietly);
}

TEST(Generation, AdvancingOutdatesWhatWasTaken) {
  foundation::async::Generation generation;
  // Work takes the current number before it waits and compares it afterwards; one advance in
  // between is enough to make its result outdated.
  const quint64 taken = generation.current();
  EXPECT_TRUE(generation.isCurrent(taken));
  generation.advance();
  EXPECT_FALSE(generation.isCurrent(taken));
  EXPECT_TRUE(generation.isCurrent(generation.current()));
}

TEST(SharedTask, ManyWaitersBeforeAndAfterTheEnd) {
  FakeTimerSource timers;
  foundation::async::SharedTask<int> ready(valueAfter(timers, 5ms, 9));
  Outcome<int> before;
  capture(ready.wait(), before);
  timers.advance(5ms);
  // This waiter comes after the task has ended and still gets the value, without any further
  // advance.
  Outcome<int> after;
  capture(ready.wait(), after);
  EXPECT_EQ(before.value, 9);
  EXPECT_EQ(after.value, 9);

  // Every waiter gets its own copy: none may take the value away from the others.
  foundation::async::SharedTask<QString> text([&]() -> QCoro::Task<QString> {
    co_await sleep(5ms, timers);
    co_return QStringLiteral("ready");
  }());
  Outcome<QString> first, second;
  capture(text.wait(), first);
  capture(text.wait(), second);
  timers.advance(5ms);
  Outcome<QString> third;
  capture(text.wait(), third);
  EXPECT_EQ(first.value, QStringLiteral("ready"));
  EXPECT_EQ(second.value, QStringLiteral("ready"));
  EXPECT_EQ(third.value, QStringLiteral("ready"));
}

TEST(Completion, WaitersBeforeAndAfterGetTheFirstValueOnly) {
  foundation::async::Completion<QString> closed;
  Outcome<QString> before;
  capture(closed.wait(), before);
  EXPECT_FALSE(before.value);
  closed.complete(QStringLiteral("https://a.example/"));
  // A page that is both finished and destroyed answers once: the second value is ignored.
  closed.complete(QStringLiteral("later"));
  Outcome<QString> after;
  capture(closed.wait(), after);
  EXPECT_EQ(before.value, QStringLiteral("https://a.example/"));
  EXPECT_EQ(after.value, QStringLiteral("https://a.example/"));
}

// Qt takes a plain function as its message handler, which cannot capture anything, so the messages
// are collected in this static list.
QStringList& warnings() {
  static QStringList list;
  return list;
}

void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtWarningMsg) {
    warnings() << message;
  }
}

TEST(Spawn, LogsWhatEscapesADetachedTaskWithItsContext) {
  FakeTimerSource timers;
  // The list outlives a single test, so earlier messages have to be removed first.
  warnings().clear();
  // The handler applies to the whole process. It must stay in place until the failure has been
  // logged at 10 ms, and the previous one is put back before the checks.
  const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
  bool ran = false;
  foundation::spawn(failureAfter(timers, 10ms, QStringLiteral("Tabs could not be saved.")),
                    QStringLiteral("Saving tabs"));
  foundation::spawn(
      [&]() -> QCoro::Task<> {
        ran = true;
        co_return;
      }(),
      QStringLiteral("Quiet"));
  timers.advance(10ms);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(ran);
  // The context comes first, then the message of the exception. The task that ended normally adds
  // nothing to the list.
  EXPECT_EQ(warnings(), QStringList{QStringLiteral("Saving tabs: Tabs could not be saved.")});
}

TEST(SystemTimers, SleepWaitsOnTheEventLoop) {
  const auto started = std::chrono::steady_clock::now();
  test::runTask(sleep(20ms));
  // Only the lower bound is checked, since a busy event loop may wake the sleeper later than
  // asked.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 20ms);
}

}  // namespace
