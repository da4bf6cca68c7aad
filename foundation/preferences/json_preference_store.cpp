/*
 * Encodes each typed write as a JSON value and hands it to the virtual store(), where the subclass
 * decides how the change is kept. A removal takes the same path with an empty optional. A write
 * that has nothing to store goes to refuse() instead and never reaches store().
 */
#include "foundation/preferences/json_preference_store.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace foundation {

QCoro::Task<bool> JsonPreferenceStore::setString(const QString& key, const QString& value) {
  return store(key, PreferenceValues::fromString(value));
}

QCoro::Task<bool> JsonPreferenceStore::setUtf8String(const QString& key, std::string value) {
  return store(key, nlohmann::ordered_json(std::move(value)));
}

QCoro::Task<bool> JsonPreferenceStore::setBool(const QString& key, bool value) {
  return store(key, nlohmann::ordered_json(value));
}

QCoro::Task<bool> JsonPreferenceStore::setInt(const QString& key, qint64 value) {
  return store(key, nlohmann::ordered_json(std::int64_t(value)));
}

QCoro::Task<bool> JsonPreferenceStore::setDouble(const QString& key, double value) {
  // JSON has no notation for NaN or infinity; the library would write null, which getDouble()
  // reads back as nothing.
  if (!std::isfinite(value)) return refuse();
  return store(key, nlohmann::ordered_json(value));
}

QCoro::Task<bool> JsonPreferenceStore::setStringList(const QString& key, const QStringList& value) {
  return store(key, PreferenceValues::fromStringList(value));
}

QCoro::Task<bool> JsonPreferenceStore::remove(const QString& key) { return store(key, std::nullopt); }

QCoro::Task<bool> JsonPreferenceStore::copy(const QString& from, const QString& to) {
  const nlohmann::ordered_json* value = values_.find(from);
  if (!value) return refuse();
  // The argument is a copy of *value, so inserting a new key cannot leave it pointing at moved
  // elements.
  return store(to, *value);
}

QCoro::Task<bool> JsonPreferenceStore::refuse() { co_return false; }

}  // namespace foundation
