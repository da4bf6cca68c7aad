#pragma once

#include "foundation/time.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// Field readers and writers shared by the records' JSON forms. Every reader fails with a
// foundation::FormatError naming the key, so a damaged stored value never yields a half-read record.
namespace varnel::json_fields {

using Json = nlohmann::ordered_json;

// The value itself when it is a JSON object; otherwise the read fails.
const Json& requireObject(const Json& value, std::string_view what);

// A required text: absent, null or another JSON type fails.
QString requiredText(const Json& object, std::string_view key);
// Text, or the fallback when the key is absent or null; another JSON type fails.
QString textOr(const Json& object, std::string_view key, const QString& fallback);
std::optional<QString> optionalText(const Json& object, std::string_view key);
bool boolOr(const Json& object, std::string_view key, bool fallback);
// A JSON integer that fits 64 bits; a fraction such as 1.0 fails.
std::optional<qint64> optionalInteger(const Json& object, std::string_view key);
qint64 integerOr(const Json& object, std::string_view key, qint64 fallback);
// A list whose elements are all text; absent or null gives an empty list.
QStringList textListOr(const Json& object, std::string_view key);

// Text that must parse as a time.
foundation::Time requiredTime(const Json& object, std::string_view key);
// Text that may hold a time: absent, null or text that is not a time gives nothing; another JSON type fails.
std::optional<foundation::Time> lenientTime(const Json& object, std::string_view key);
// Whatever the key holds: only text that parses as a time gives one.
std::optional<foundation::Time> anyTime(const Json& object, std::string_view key);

Json text(const QString& value);
Json nullableText(const std::optional<QString>& value);
Json nullableInteger(const std::optional<qint64>& value);
Json time(const foundation::Time& value);
Json nullableTime(const std::optional<foundation::Time>& value);
Json textList(const QStringList& values);

}  // namespace varnel::json_fields
