/*
 * Runs messages one after another: show appends to pending_, and showNext moves the front entry
 * into current_, starts its timer and tells the listener. Timer expiry and dismissCurrent both
 * empty current_ before calling showNext, so an exhausted queue reports "nothing shown".
 */
#include "varnel_design/kit/message_queue.h"

#include <utility>

namespace varnel::design {

MessageQueue::MessageQueue(Listener listener) : listener_(std::move(listener)) {}

void MessageQueue::show(const QString& text, std::chrono::milliseconds duration, Seen seen) {
  pending_.push_back({text, duration, std::move(seen)});
  if (!current_) showNext();
}

void MessageQueue::dismissCurrent() {
  if (!current_) return;
  timer_.reset();
  current_.reset();
  showNext();
}

void MessageQueue::clear() {
  // Taken out before any callback runs, so a listener or seen callback that calls show fills a
  // fresh queue.
  const std::deque<Entry> forgotten = std::exchange(pending_, {});
  timer_.reset();
  const bool wasShowing = current_.has_value();
  current_.reset();
  if (wasShowing && listener_) listener_(current_);
  for (const Entry& entry : forgotten) {
    if (entry.seen) entry.seen(false);
  }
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
  // State and timer are set by now and entry is a local, so the listener may change the queue.
  if (listener_) listener_(current_);
  if (entry.seen) entry.seen(true);
}

}  // namespace varnel::design
