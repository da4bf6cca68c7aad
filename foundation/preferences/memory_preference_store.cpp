#include "foundation/preferences/memory_preference_store.h"

#include <QCoroTimer>

#include <cmath>

namespace foundation {

QCoro::Task<bool> MemoryPreferenceStore::setString(const QString& key, const QString& value) {
  return store(key, PreferenceValues::fromString(value));
}

QCoro::Task<bool> MemoryPreferenceStore::setBool(const QString& key, bool value) {
  return store(key, nlohmann::ordered_json(value));
}

QCoro::Task<bool> MemoryPreferenceStore::setInt(const QString& key, qint64 value) {
  return store(key, nlohmann::ordered_json(std::int64_t(value)));
}

QCoro::Task<bool> MemoryPreferenceStore::setDouble(const QString& key, double value) {
  if (!std::isfinite(value)) {
    ++writeCount_;
    return []() -> QCoro::Task<bool> { co_return false; }();
  }
  return store(key, nlohmann::ordered_json(value));
}

QCoro::Task<bool> MemoryPreferenceStore::setStringList(const QString& key, const QStringList& value) {
  return store(key, PreferenceValues::fromStringList(value));
}

QCoro::Task<bool> MemoryPreferenceStore::remove(const QString& key) { return store(key, std::nullopt); }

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
