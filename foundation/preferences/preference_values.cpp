/*
 * Reads and changes one JSON object, checking the stored type before each typed read. The getters
 * go through find() and give nothing for an absent key or another type. Keys and strings are held
 * as UTF-8 and converted at this boundary.
 */
#include "foundation/preferences/preference_values.h"

#include <limits>

namespace foundation {

namespace {

// Passing the size keeps text that contains a zero character whole.
QString toQString(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

// Parentheses matter: with braces the library may wrap the object in a one-element array. The
// value must be an object, as set() throws on an array.
PreferenceValues::PreferenceValues(nlohmann::ordered_json object) : values_(std::move(object)) {}

const nlohmann::ordered_json* PreferenceValues::find(const QString& key) const {
  const auto found = values_.find(key.toStdString());
  // The pointer leads into the object itself, so use it before the next set() or remove(), which
  // may move the elements.
  return found == values_.end() ? nullptr : &*found;
}

std::optional<QString> PreferenceValues::getString(const QString& key) const {
  const auto* value = find(key);
  if (!value || !value->is_string()) {
    return std::nullopt;
  }
  return toQString(value->get_ref<const std::string&>());
}

std::optional<bool> PreferenceValues::getBool(const QString& key) const {
  const auto* value = find(key);
  if (!value || !value->is_boolean()) {
    return std::nullopt;
  }
  return value->get<bool>();
}

std::optional<qint64> PreferenceValues::getInt(const QString& key) const {
  const auto* value = find(key);
  if (!value) {
    return std::nullopt;
  }
  // is_number_integer() is true for unsigned numbers too, so those are left to the range check
  // below. A 5 from setInt() is signed and returns here; the same 5 parsed from text is unsigned.
  if (value->is_number_integer() && !value->is_number_unsigned()) {
    return value->get<std::int64_t>();
  }
  // The parser reads every non-negative integer as unsigned; those above the signed range are not ours.
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    // 9223372036854775807 is still returned; one more gives nothing instead of wrapping to a
    // negative number.
    if (number <= std::uint64_t(std::numeric_limits<qint64>::max())) {
      return qint64(number);
    }
  }
  return std::nullopt;
}

std::optional<double> PreferenceValues::getDouble(const QString& key) const {
  const auto* value = find(key);
  if (!value || !value->is_number_float()) {
    return std::nullopt;
  }
  return value->get<double>();
}

std::optional<QStringList> PreferenceValues::getStringList(const QString& key) const {
  const auto* value = find(key);
  if (!value || !value->is_array()) {
    return std::nullopt;
  }
  QStringList list;
  for (const auto& item : *value) {
    // One item of another type rejects the whole list: ["a", 1] gives nothing, while [] gives an
    // empty list.
    if (!item.is_string()) {
      return std::nullopt;
    }
    list.append(toQString(item.get_ref<const std::string&>()));
  }
  return list;
}

bool PreferenceValues::contains(const QString& key) const { return find(key) != nullptr; }

QStringList PreferenceValues::keys() const {
  QStringList list;
  for (const auto& item : values_.items()) {
    list.append(toQString(item.key()));
  }
  return list;
}

void PreferenceValues::set(const QString& key, nlohmann::ordered_json value) {
  values_[key.toStdString()] = std::move(value);
}

void PreferenceValues::remove(const QString& key) { values_.erase(key.toStdString()); }

nlohmann::ordered_json PreferenceValues::fromString(const QString& value) { return value.toStdString(); }

nlohmann::ordered_json PreferenceValues::fromStringList(const QStringList& value) {
  auto list = nlohmann::ordered_json::array();
  for (const QString& item : value) {
    list.push_back(item.toStdString());
  }
  return list;
}

}  // namespace foundation
