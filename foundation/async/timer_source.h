#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace foundation {
class FakeClock;
}

namespace foundation::async {

// A scheduled callback; destroying the handle cancels it. The handle may be destroyed from inside its
// own callback.
class TimerHandle {
 public:
  virtual ~TimerHandle() = default;
};

// Where waits and time limits get their timers from. Everything in foundation/async takes one, so tests
// can move time by hand instead of waiting for it.
class TimerSource {
 public:
  virtual ~TimerSource() = default;
  // Runs `callback` once after `delay` on the UI thread, unless the handle is destroyed first.
  [[nodiscard]] virtual std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay,
                                                              std::function<void()> callback) = 0;
};

// Timers of the Qt event loop.
class SystemTimerSource final : public TimerSource {
 public:
  std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay,
                                        std::function<void()> callback) override;
};

// Timers that fire only when the test advances time; callbacks run in deadline order, those with the
// same deadline in the order they were scheduled. A FakeClock given to it moves along.
class FakeTimerSource final : public TimerSource {
 public:
  explicit FakeTimerSource(FakeClock* clock = nullptr);
  ~FakeTimerSource() override;

  std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay,
                                        std::function<void()> callback) override;

  // Moves time forward by `by`, firing every timer that falls due on the way, including timers that
  // those callbacks schedule within the same span.
  void advance(std::chrono::milliseconds by);
  std::chrono::milliseconds elapsed() const { return now_; }
  std::size_t pendingCount() const { return timers_->size(); }

 private:
  struct Key {
    std::chrono::milliseconds deadline;
    quint64 sequence;
    bool operator<(const Key& other) const {
      return deadline != other.deadline ? deadline < other.deadline : sequence < other.sequence;
    }
  };
  using Timers = std::map<Key, std::function<void()>>;

  FakeClock* clock_;
  std::chrono::milliseconds now_{0};
  quint64 nextSequence_ = 0;
  std::shared_ptr<Timers> timers_ = std::make_shared<Timers>();
};

// The timer source of the whole process: the Qt event loop unless a TimerSourceOverride is in place.
TimerSource& currentTimerSource();

class TimerSourceOverride {
 public:
  explicit TimerSourceOverride(TimerSource& timers);
  ~TimerSourceOverride();
  TimerSourceOverride(const TimerSourceOverride&) = delete;
  TimerSourceOverride& operator=(const TimerSourceOverride&) = delete;

 private:
  TimerSource* previous_;
};

}  // namespace foundation::async
