/*
 * Provides one-shot timers that are cancelled by destroying their handle. The system source runs
 * them on QTimer, while the fake one queues them by deadline and runs them only inside advance.
 * Code that asks currentTimerSource gets the system source unless a TimerSourceOverride is in
 * force.
 */
#include "foundation/async/timer_source.h"

#include "foundation/clock.h"

#include <QTimer>

namespace foundation::async {

namespace {

TimerSource* overriddenTimers = nullptr;

class QtTimerHandle final : public TimerHandle {
 public:
  QtTimerHandle(std::chrono::milliseconds delay, std::function<void()> callback) : timer_(new QTimer) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, timer_, std::move(callback));
    timer_->start(delay);
  }
  // The callback may be running right now (the handle is often dropped by the code it resumes), so
  // the timer goes later, from the event loop.
  ~QtTimerHandle() override {
    timer_->stop();
    timer_->deleteLater();
  }

 private:
  QTimer* timer_;
};

class FakeTimerHandle final : public TimerHandle {
 public:
  explicit FakeTimerHandle(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~FakeTimerHandle() override { cancel_(); }

 private:
  std::function<void()> cancel_;
};

}  // namespace

std::unique_ptr<TimerHandle> SystemTimerSource::schedule(std::chrono::milliseconds delay,
                                                         std::function<void()> callback) {
  return std::make_unique<QtTimerHandle>(delay, std::move(callback));
}

FakeTimerSource::FakeTimerSource(FakeClock* clock) : clock_(clock) {}

FakeTimerSource::~FakeTimerSource() = default;

std::unique_ptr<TimerHandle> FakeTimerSource::schedule(std::chrono::milliseconds delay,
                                                       std::function<void()> callback) {
  // A negative delay counts as zero, and the sequence number tells apart timers due at the same
  // moment.
  const Key key{now_ + std::max(delay, std::chrono::milliseconds(0)), ++nextSequence_};
  timers_->emplace(key, std::move(callback));
  // The weak pointer lets a handle outlive the source. Once the timer has fired, the erase finds
  // nothing.
  return std::make_unique<FakeTimerHandle>([weak = std::weak_ptr<Timers>(timers_), key] {
    if (const auto timers = weak.lock()) {
      timers->erase(key);
    }
  });
}

void FakeTimerSource::advance(std::chrono::milliseconds by) {
  const std::chrono::milliseconds target = now_ + by;
  // The earliest timer is looked up afresh each round, since callbacks may add or cancel timers.
  // Advancing from 0 by 100 ms, a timer due at 30 that schedules another 50 ms ahead runs both, at
  // 30 and 80.
  while (!timers_->empty() && timers_->begin()->first.deadline <= target) {
    const auto due = timers_->begin();
    const Key key = due->first;
    std::function<void()> callback = std::move(due->second);
    timers_->erase(due);
    if (clock_) {
      clock_->advance(key.deadline - now_);
    }
    // Moved before the callback runs, so delays it schedules count from this deadline.
    now_ = key.deadline;
    callback();
  }
  if (clock_) {
    clock_->advance(target - now_);
  }
  now_ = target;
}

TimerSource& currentTimerSource() {
  static SystemTimerSource systemTimers;
  return overriddenTimers ? *overriddenTimers : systemTimers;
}

// Overrides nest by restoring the previous source, so they must end in reverse order.
TimerSourceOverride::TimerSourceOverride(TimerSource& timers) : previous_(overriddenTimers) {
  overriddenTimers = &timers;
}

TimerSourceOverride::~TimerSourceOverride() { overriddenTimers = previous_; }

}  // namespace foundation::async
