/*
 * Changes memory at once and lets only the answer fail or come late. store() and refuse() hand
 * answer() the settings of that moment, so changing the delay or failure flag later affects new
 * writes only.
 */
#include "foundation/preferences/memory_preference_store.h"

#include <QCoroTimer>

#include <utility>

namespace foundation {

void MemoryPreferenceStore::holdWrites() {
  // A second call keeps the present hold; releaseWrites() would complete only a newer one.
  if (!hold_) hold_.emplace();
}

void MemoryPreferenceStore::releaseWrites() {
  if (hold_) std::exchange(hold_, std::nullopt)->complete(true);
}

QCoro::Task<bool> MemoryPreferenceStore::refuse() {
  ++writeCount_;
  return answer(false, std::chrono::milliseconds(0), hold_);
}

QCoro::Task<bool> MemoryPreferenceStore::store(const QString& key,
                                               std::optional<nlohmann::ordered_json> value) {
  ++writeCount_;
  if (value) {
    values_.set(key, std::move(*value));
  } else {
    values_.remove(key);
  }
  const bool ok = !failWrites_;
  const auto delay = writeDelay_;
  // Only the answer waits: the value is visible to readers at once, as with the file store.
  return answer(ok, delay, hold_);
}

QCoro::Task<bool> MemoryPreferenceStore::answer(bool ok, std::chrono::milliseconds delay,
                                                std::optional<async::Completion<bool>> hold) {
  // The waits follow each other: with a 50 ms delay, a hold released after 20 ms still answers
  // after about 50 ms.
  if (delay.count() > 0) {
    co_await QCoro::sleepFor(delay);
  }
  if (hold) {
    co_await hold->wait();
  }
  co_return ok;
}

}  // namespace foundation
