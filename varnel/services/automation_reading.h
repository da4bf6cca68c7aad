#pragma once

#include "foundation/json.h"
#include "foundation/time.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <string_view>

// The reading rules that every automation record and both stored automation documents share. They are
// lenient where a damaged value can be read as "nothing" without losing the user's data (lists of
// objects, dates, enumerations) and strict where a guess would change a record's meaning; a strict
// failure is a foundation::FormatError naming the key.
namespace varnel::services::automation_reading {

using Json = foundation::Json;

// The elements of a JSON array that are objects, in order; anything that is not an array is empty.
QList<Json> objectList(const Json& value);
QList<Json> objectList(const Json& object, std::string_view key);
// The value itself when it is an object, else an empty object.
Json object(const Json& value);

// Null or absent gives nothing; any other value is read through its text form, and text that is not a
// date-time gives nothing as well.
std::optional<foundation::Time> optionalTime(const Json& object, std::string_view key);
// Text that parses as a date-time, else FormatError.
foundation::Time requiredTime(const Json& object, std::string_view key);

// The value's text when it is text, for matching against enumeration names; nothing for other types.
std::optional<QString> enumerationName(const Json& object, std::string_view key);

QString requiredText(const Json& object, std::string_view key);
// Null or absent gives nothing (or the fallback); a value of another JSON type fails.
std::optional<QString> optionalText(const Json& object, std::string_view key);
QString textOr(const Json& object, std::string_view key, const QString& fallback);
bool boolOr(const Json& object, std::string_view key, bool fallback);
std::optional<bool> optionalBool(const Json& object, std::string_view key);
// Any JSON number, truncated toward zero; another JSON type, or a number outside 64 bits, fails.
qint64 integerOr(const Json& object, std::string_view key, qint64 fallback);
// Any JSON number.
std::optional<double> optionalNumber(const Json& object, std::string_view key);
double numberOr(const Json& object, std::string_view key, double fallback);
// Null or absent gives an empty list; a value that is not an array fails; elements that are not text
// are dropped.
QStringList textList(const Json& object, std::string_view key);

// A nullable field in a copyWith: nothing when cleared, the given value when there is one, else the old.
template <typename T>
std::optional<T> changed(const std::optional<T>& old, const std::optional<T>& given, bool clear) {
  if (clear) return std::nullopt;
  return given ? given : old;
}

// Writers for the nullable values.
Json text(const QString& value);
Json nullableText(const std::optional<QString>& value);
Json nullableNumber(const std::optional<double>& value);
Json nullableBool(const std::optional<bool>& value);
Json time(const foundation::Time& value);
Json nullableTime(const std::optional<foundation::Time>& value);
Json textList(const QStringList& values);

}  // namespace varnel::services::automation_reading
