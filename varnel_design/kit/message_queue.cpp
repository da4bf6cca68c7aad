#include "varnel_design/kit/message_queue.h"

namespace varnel::design {

MessageQueue::MessageQueue(Listener listener) : listener_(std::move(listener)) {}

void MessageQueue::show(const QString& text, std::chrono::milliseconds duration) {
  pending_.push_back({text, duration});
  if (!current_) showNext();
}

void MessageQueue::dismissCurrent() {
  if (!current_) return;
  timer_.reset();
  current_.reset();
  showNext();
}

void MessageQueue::clear() {
  pending_.clear();
  timer_.reset();
  const bool wasShowing = current_.has_value();
  current_.reset();
  if (wasShowing && listener_) listener_(current_);
}

void MessageQueue::showNext() {
  if (pending_.empty()) {
    if (listener_) listener_(current_);
    return;
  }
  Entry entry = std::move(pending_.front());
  pending_.pop_front();
  current_ = entry.text;
  timer_ = foundation::async::currentTimerSource().schedule(entry.duration, [this] {
    // The handle may be destroyed from inside its own callback; release it before showing the next.
    auto finished = std::move(timer_);
    current_.reset();
    showNext();
  });
  if (listener_) listener_(current_);
}

}  // namespace varnel::design
