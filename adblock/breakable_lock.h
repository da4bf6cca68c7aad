#pragma once

#include <mutex>

namespace adblock {

// A mutex that a fault breaks for good: once a body throws while the lock is held, the state it guards can no
// longer be trusted, so that call and every later one get the failure value instead of running.
class BreakableLock {
 public:
  template <typename Result, typename Body>
  Result run(Result failure, Body&& body) {
    std::lock_guard guard(mutex_);
    if (broken_) return failure;
    try {
      return body();
    } catch (...) {
      broken_ = true;
      return failure;
    }
  }

 private:
  std::mutex mutex_;
  bool broken_ = false;
};

}  // namespace adblock
