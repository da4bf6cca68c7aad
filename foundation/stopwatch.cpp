/*
 * Sums running spans: stop() adds the open span to the total, elapsed() only reads it.
 */
#include "foundation/stopwatch.h"

namespace foundation {

void Stopwatch::start() {
  // Starting again while running keeps the first moment.
  if (!startedAt_) startedAt_ = clock_->now();
}

void Stopwatch::stop() {
  if (!startedAt_) return;
  counted_ += clock_->now() - *startedAt_;
  startedAt_.reset();
}

void Stopwatch::reset() {
  counted_ = std::chrono::microseconds(0);
  startedAt_.reset();
}

std::chrono::microseconds Stopwatch::elapsed() const {
  return startedAt_ ? counted_ + (clock_->now() - *startedAt_) : counted_;
}

}  // namespace foundation
