#include "foundation/preferences/memory_preference_store.h"

#include <QCoroTimer>

namespace foundation {

QCoro::Task<bool> MemoryPreferenceStore::refuse() {
  ++writeCount_;
  return answer(false, std::chrono::milliseconds(0));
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
  return answer(ok, delay);
}

QCoro::Task<bool> MemoryPreferenceStore::answer(bool ok, std::chrono::milliseconds delay) {
  if (delay.count() > 0) {
    co_await QCoro::sleepFor(delay);
  }
  co_return ok;
}

}  // namespace foundation
