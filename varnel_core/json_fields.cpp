/*
 * Reads list, time and text values out of JSON records and writes Qt values back as JSON. The
 * readers differ in how much they forgive: some throw on a value of the wrong type, others return
 * nothing, and both treat an absent key and null alike. The writers turn an empty optional into
 * null, which the readers take as no value.
 */
#include "varnel_core/json_fields.h"

#include "foundation/errors.h"

namespace varnel::json_fields {

namespace {

// The value under the key, or null when the key is absent or holds null.
const Json* present(const Json& object, std::string_view key) {
  // Throws on a non-object; looked up directly, it would pass for an object without the key.
  foundation::requireObjectValue(object);
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  // Points into the caller's object, so it holds only while that object lives unchanged.
  return &*it;
}

}  // namespace

QStringList textListOr(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  if (value == nullptr) return {};
  const auto fail = [key] {
    throw foundation::FormatError(
        QStringLiteral("The value of \"%1\" must be a list of text.")
            .arg(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()))));
  };
  if (!value->is_array()) fail();
  QStringList result;
  result.reserve(static_cast<qsizetype>(value->size()));
  for (const Json& element : *value) {
    // One element of another type fails the whole list, so a shortened list is never returned.
    if (!element.is_string()) fail();
    result.append(foundation::toQString(element));
  }
  return result;
}

std::optional<foundation::Time> lenientTime(const Json& object, std::string_view key) {
  const auto text = optionalText(object, key);
  if (!text) return std::nullopt;
  return foundation::Time::tryParse(*text);
}

std::optional<foundation::Time> anyTime(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return foundation::Time::tryParse(foundation::toQString(*value));
}

std::optional<QString> anyText(const Json& object, std::string_view key) {
  // Checked by hand because present() would throw on a non-object.
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return foundation::toQString(*it);
}

Json nullableText(const std::optional<QString>& value) { return value ? text(*value) : Json(nullptr); }

Json nullableInteger(const std::optional<qint64>& value) {
  return value ? Json(static_cast<std::int64_t>(*value)) : Json(nullptr);
}

Json time(const foundation::Time& value) { return text(value.toIso8601()); }

Json nullableTime(const std::optional<foundation::Time>& value) {
  return value ? time(*value) : Json(nullptr);
}

Json textList(const QStringList& values) {
  Json list = Json::array();
  for (const QString& value : values) list.push_back(text(value));
  return list;
}

}  // namespace varnel::json_fields
