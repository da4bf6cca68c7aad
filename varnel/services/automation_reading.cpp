/*
 * Holds the shared readers and writers that turn JSON values into record fields and back. Several
 * readers start with present, which makes an absent key and a null look the same, and then choose
 * between a default and an error; the rest delegate to the foundation readers. A container that is
 * not an object is an error for the keyed readers that use present. The nullable writers emit an
 * explicit null for an empty optional, which the optional readers turn back into nothing.
 */
#include "varnel/services/automation_reading.h"

#include "foundation/errors.h"

#include <cmath>
#include <limits>

namespace varnel::services::automation_reading {

namespace {

QString keyName(std::string_view key) {
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

[[noreturn]] void throwWrongType(std::string_view key, const char* expected) {
  throw foundation::FormatError(
      QStringLiteral("The value of \"%1\" must be %2.").arg(keyName(key), QLatin1String(expected)));
}

// The value under the key, or null when the key is absent or holds null.
const Json* present(const Json& object, std::string_view key) {
  foundation::requireObjectValue(object);
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  // The pointer refers into the caller's object, so it is valid only while that object lives
  // unchanged.
  return &*it;
}

// Expects a number; integerOr checks that first. Fractions are cut toward zero: 2.9 gives 2 and
// -2.9 gives -2.
qint64 truncated(const Json& value) {
  // Unsigned values also count as integers, so they are excluded here and go through the range
  // check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<qint64>();
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    // Values above the signed maximum are clamped, as a plain cast would turn them negative.
    return unsignedValue > kMax ? std::numeric_limits<qint64>::max() : static_cast<qint64>(unsignedValue);
  }
  // Beyond the 64-bit range the nearest representable integer stands in, as a stored count or interval
  // that large is refused by its record's checks anyway.
  const double whole = std::trunc(value.get<double>());
  // As a double this limit rounds up to 2^63, which no longer fits, hence ">=". Without these two
  // checks, casting a value such as 1e19 would be undefined behaviour.
  if (whole >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
  if (whole <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(whole);
}

}  // namespace

QList<Json> objectList(const Json& value) {
  QList<Json> objects;
  if (!value.is_array()) return objects;
  for (const Json& element : value) {
    // Elements are copied, so the result stays valid after the source document is gone.
    if (element.is_object()) objects.append(element);
  }
  return objects;
}

QList<Json> objectList(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  return value == nullptr ? QList<Json>{} : objectList(*value);
}

Json object(const Json& value) { return value.is_object() ? value : Json::object(); }

std::optional<foundation::Time> optionalTime(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  if (value == nullptr) return std::nullopt;
  // Text is taken directly because its dumped form would carry quotation marks.
  return foundation::Time::tryParse(value->is_string() ? foundation::toQString(*value)
                                                       : foundation::dumpJson(*value));
}

foundation::Time requiredTime(const Json& object, std::string_view key) {
  return foundation::requireTime(object, key);
}

// Unlike optionalText, a value of the wrong type does not throw, which lets callers fall back to a
// default enumeration value.
std::optional<QString> enumerationName(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return foundation::toQString(*value);
}

QString requiredText(const Json& object, std::string_view key) {
  return foundation::requireString(object, key);
}

std::optional<QString> optionalText(const Json& object, std::string_view key) {
  return foundation::optionalString(object, key);
}

QString textOr(const Json& object, std::string_view key, const QString& fallback) {
  return optionalText(object, key).value_or(fallback);
}

bool boolOr(const Json& object, std::string_view key, bool fallback) {
  return optionalBool(object, key).value_or(fallback);
}

std::optional<bool> optionalBool(const Json& object, std::string_view key) {
  return foundation::optionalBool(object, key);
}

qint64 integerOr(const Json& object, std::string_view key, qint64 fallback) {
  const Json* value = present(object, key);
  if (value == nullptr) return fallback;
  // The fallback covers only an absent or null value; text such as "5" throws.
  if (!value->is_number()) throwWrongType(key, "a number");
  return truncated(*value);
}

std::optional<double> optionalNumber(const Json& object, std::string_view key) {
  return foundation::optionalDouble(object, key);
}

double numberOr(const Json& object, std::string_view key, double fallback) {
  return optionalNumber(object, key).value_or(fallback);
}

QStringList textList(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  if (value == nullptr) return {};
  if (!value->is_array()) throwWrongType(key, "a list");
  QStringList texts;
  for (const Json& element : *value) {
    // A list of "a", 1, null and "b" reads as "a" and "b".
    if (element.is_string()) texts.append(foundation::toQString(element));
  }
  return texts;
}

Json text(const QString& value) { return foundation::jsonString(value); }

Json nullableText(const std::optional<QString>& value) { return value ? text(*value) : Json(nullptr); }

Json nullableNumber(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

Json nullableBool(const std::optional<bool>& value) { return value ? Json(*value) : Json(nullptr); }

Json time(const foundation::Time& value) { return text(value.toIso8601()); }

Json nullableTime(const std::optional<foundation::Time>& value) {
  return value ? time(*value) : Json(nullptr);
}

Json textList(const QStringList& values) {
  // Starting from an array makes an empty list come out as [] and not as null.
  Json list = Json::array();
  for (const QString& value : values) list.push_back(text(value));
  return list;
}

}  // namespace varnel::services::automation_reading
