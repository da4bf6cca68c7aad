#pragma once

#include "foundation/json.h"
#include "foundation/time.h"
#include "foundation/url.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <string_view>

// The record readers' vocabulary over foundation's strict JSON readers, plus the lenient forms some
// records need. Every failure is a foundation::FormatError naming the key, so a damaged stored value
// never yields a half-read record.
namespace varnel::json_fields {

using Json = foundation::Json;

inline QString requiredText(const Json& object, std::string_view key) {
  return foundation::requireString(object, key);
}
inline std::optional<QString> optionalText(const Json& object, std::string_view key) {
  return foundation::optionalString(object, key);
}
// Text, or the fallback when the key is absent or null; another JSON type fails.
inline QString textOr(const Json& object, std::string_view key, const QString& fallback) {
  return optionalText(object, key).value_or(fallback);
}
inline bool boolOr(const Json& object, std::string_view key, bool fallback) {
  return foundation::optionalBool(object, key).value_or(fallback);
}
inline std::optional<qint64> optionalInteger(const Json& object, std::string_view key) {
  return foundation::optionalInt(object, key);
}
inline qint64 integerOr(const Json& object, std::string_view key, qint64 fallback) {
  return optionalInteger(object, key).value_or(fallback);
}
// A stored address, read in its encoded form (foundation::encodedAddress): earlier versions stored some
// addresses in Qt's display form.
inline QString requiredAddress(const Json& object, std::string_view key) {
  return foundation::encodedAddress(requiredText(object, key));
}
inline QString addressOr(const Json& object, std::string_view key, const QString& fallback) {
  return foundation::encodedAddress(textOr(object, key, fallback));
}
inline foundation::Time requiredTime(const Json& object, std::string_view key) {
  return foundation::requireTime(object, key);
}

// A list whose elements are all text; absent or null gives an empty list.
QStringList textListOr(const Json& object, std::string_view key);
// Text that may hold a time: absent, null or text that is not a time gives nothing; another JSON type fails.
std::optional<foundation::Time> lenientTime(const Json& object, std::string_view key);
// Whatever the key holds: only text that parses as a time gives one.
std::optional<foundation::Time> anyTime(const Json& object, std::string_view key);
// Whatever the key holds: only text gives text; nothing fails.
std::optional<QString> anyText(const Json& object, std::string_view key);

inline Json text(const QString& value) { return foundation::jsonString(value); }
Json nullableText(const std::optional<QString>& value);
Json nullableInteger(const std::optional<qint64>& value);
Json time(const foundation::Time& value);
Json nullableTime(const std::optional<foundation::Time>& value);
Json textList(const QStringList& values);

}  // namespace varnel::json_fields
