/*
 * Implements the ordered map and the checked readers of codec values. The map is a plain vector
 * searched from the front, which keeps insertion order at the price of linear lookups. Readers
 * answer with an empty optional or a null pointer when the kind does not match, so callers can
 * probe a value without checking its type first.
 */
#include "engine/encodable_value.h"

#include <algorithm>

namespace engine {

EncodableMap::EncodableMap(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) {
    // Going through insert() keeps keys unique: for a repeated key the last value wins, at the
    // position of the first.
    insert(entry.first, entry.second);
  }
}

void EncodableMap::insert(EncodableValue key, EncodableValue value) {
  auto existing = std::find_if(entries_.begin(), entries_.end(),
                               [&key](const Entry& entry) { return entry.first == key; });
  if (existing != entries_.end()) {
    existing->second = std::move(value);
    return;
  }
  entries_.emplace_back(std::move(key), std::move(value));
}

bool EncodableMap::remove(const EncodableValue& key) {
  auto existing = std::find_if(entries_.begin(), entries_.end(),
                               [&key](const Entry& entry) { return entry.first == key; });
  if (existing == entries_.end()) {
    return false;
  }
  // Closes the gap by moving later entries forward, so their order stays but pointers obtained
  // from find() may no longer be valid.
  entries_.erase(existing);
  return true;
}

// The pointer leads into the map's own storage and holds only until the map is changed or
// destroyed.
const EncodableValue* EncodableMap::find(const EncodableValue& key) const {
  for (const Entry& entry : entries_) {
    if (entry.first == key) {
      return &entry.second;
    }
  }
  return nullptr;
}

// Compares the text directly, without wrapping it in an EncodableValue; keys of other kinds are
// skipped.
const EncodableValue* EncodableMap::find(const QString& key) const {
  for (const Entry& entry : entries_) {
    const QString* text = entry.first.asString();
    if (text != nullptr && *text == key) {
      return &entry.second;
    }
  }
  return nullptr;
}

// Order counts: {a: 1, b: 2} and {b: 2, a: 1} are not equal.
bool operator==(const EncodableMap& a, const EncodableMap& b) { return a.entries_ == b.entries_; }

std::optional<bool> EncodableValue::toBool() const {
  if (const bool* value = std::get_if<bool>(&data_)) {
    return *value;
  }
  return std::nullopt;
}

std::optional<std::int64_t> EncodableValue::toInt() const {
  if (const std::int64_t* value = std::get_if<std::int64_t>(&data_)) {
    return *value;
  }
  return std::nullopt;
}

std::optional<double> EncodableValue::toDouble() const {
  if (const double* value = std::get_if<double>(&data_)) {
    return *value;
  }
  return std::nullopt;
}

std::optional<double> EncodableValue::toNumber() const {
  if (const std::int64_t* value = std::get_if<std::int64_t>(&data_)) {
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    return static_cast<double>(*value);
  }
  return toDouble();
}

const EncodableValue* EncodableValue::lookup(const QString& key) const {
  const EncodableMap* map = asMap();
  // A key that is present with a null value gives a pointer to that value, not a null pointer.
  return map == nullptr ? nullptr : map->find(key);
}

}  // namespace engine
