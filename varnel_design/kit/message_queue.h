#pragma once

#include "foundation/async/timer_source.h"

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace varnel::design {

// Short notices ("Bookmarked: ...") shown one at a time: a message waits until the one before it has
// had its full time, so none is cut short or lost.
class MessageQueue {
 public:
  static constexpr std::chrono::milliseconds kShort{2000};
  static constexpr std::chrono::milliseconds kLong{4000};

  using Listener = std::function<void(const std::optional<QString>& shown)>;
  // Told once whether the message came on screen (true) or was forgotten by `clear` unseen (false).
  using Seen = std::function<void(bool shown)>;

  // Timers come from foundation::async::currentTimerSource(), so tests move time by hand.
  explicit MessageQueue(Listener listener = {});

  void setListener(Listener listener) { listener_ = std::move(listener); }
  void show(const QString& text, std::chrono::milliseconds duration = kShort, Seen seen = {});
  // Ends the message on screen early; the next one follows at once.
  void dismissCurrent();
  // Ends the message on screen and forgets every waiting one.
  void clear();

  const std::optional<QString>& current() const { return current_; }
  std::size_t waiting() const { return pending_.size(); }

 private:
  struct Entry {
    QString text;
    std::chrono::milliseconds duration;
    Seen seen;
  };
  void showNext();

  Listener listener_;
  std::deque<Entry> pending_;
  std::optional<QString> current_;
  std::unique_ptr<foundation::async::TimerHandle> timer_;
};

}  // namespace varnel::design
