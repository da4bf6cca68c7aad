#include "varnel_core/json_fields.h"

#include "foundation/errors.h"

#include <limits>

namespace varnel::json_fields {

namespace {

QString keyName(std::string_view key) {
  return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

[[noreturn]] void failType(std::string_view key, const char* expected) {
  throw foundation::FormatError(
      QStringLiteral("The stored value \"%1\" must be %2.").arg(keyName(key), QLatin1String(expected)));
}

// The value under the key, or null when the key is absent or holds null.
const Json* present(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

QString fromJsonText(const Json& value) {
  const auto& text = value.get_ref<const std::string&>();
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const Json& requiredValue(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  if (value == nullptr) {
    throw foundation::FormatError(QStringLiteral("The stored value \"%1\" is missing.").arg(keyName(key)));
  }
  return *value;
}

}  // namespace

const Json& requireObject(const Json& value, std::string_view what) {
  if (!value.is_object()) {
    throw foundation::FormatError(QStringLiteral("A stored %1 must be a JSON object.").arg(keyName(what)));
  }
  return value;
}

QString requiredText(const Json& object, std::string_view key) {
  const Json& value = requiredValue(object, key);
  if (!value.is_string()) failType(key, "text");
  return fromJsonText(value);
}

QString textOr(const Json& object, std::string_view key, const QString& fallback) {
  return optionalText(object, key).value_or(fallback);
}

std::optional<QString> optionalText(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) failType(key, "text");
  return fromJsonText(*value);
}

bool boolOr(const Json& object, std::string_view key, bool fallback) {
  const Json* value = present(object, key);
  if (value == nullptr) return fallback;
  if (!value->is_boolean()) failType(key, "a bool");
  return value->get<bool>();
}

std::optional<qint64> optionalInteger(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  if (value == nullptr) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
      failType(key, "a 64-bit integer");
    return static_cast<qint64>(number);
  }
  if (!value->is_number_integer()) failType(key, "an integer");
  return value->get<std::int64_t>();
}

qint64 integerOr(const Json& object, std::string_view key, qint64 fallback) {
  return optionalInteger(object, key).value_or(fallback);
}

QStringList textListOr(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  if (value == nullptr) return {};
  if (!value->is_array()) failType(key, "a list of text");
  QStringList result;
  result.reserve(static_cast<qsizetype>(value->size()));
  for (const Json& element : *value) {
    if (!element.is_string()) failType(key, "a list of text");
    result.append(fromJsonText(element));
  }
  return result;
}

foundation::Time requiredTime(const Json& object, std::string_view key) {
  const QString text = requiredText(object, key);
  const auto parsed = foundation::Time::tryParse(text);
  if (!parsed) {
    throw foundation::FormatError(QStringLiteral("The stored value \"%1\" is not a time.").arg(keyName(key)));
  }
  return *parsed;
}

std::optional<foundation::Time> lenientTime(const Json& object, std::string_view key) {
  const auto text = optionalText(object, key);
  if (!text) return std::nullopt;
  return foundation::Time::tryParse(*text);
}

std::optional<foundation::Time> anyTime(const Json& object, std::string_view key) {
  const Json* value = present(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return foundation::Time::tryParse(fromJsonText(*value));
}

Json text(const QString& value) { return value.toStdString(); }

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
