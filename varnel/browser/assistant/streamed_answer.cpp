/*
 * Collects streamed text and publishes it whole from a zero-interval timer, so pieces arriving
 * within one event loop turn share a publish.
 */
#include "varnel/browser/assistant/streamed_answer.h"

#include <utility>

namespace varnel::browser {

StreamedAnswer::StreamedAnswer(Publish hand) : publish_(std::move(hand)) {
  timer_.setSingleShot(true);
  timer_.setInterval(0);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { publish(); });
}

void StreamedAnswer::append(const QString& piece) {
  text_ += piece;
  pending_ = true;
  if (!timer_.isActive()) timer_.start();
}

void StreamedAnswer::publish() {
  timer_.stop();
  // With nothing new since the last publish, the call does nothing.
  if (!std::exchange(pending_, false)) return;
  publish_(text_);
}

}  // namespace varnel::browser
