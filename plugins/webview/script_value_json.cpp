/*
 * Walks an engine value recursively, builds the matching JSON tree and prints it on one line.
 * Values are matched by their exact type id, so one without a case here, an invalid one included,
 * becomes null.
 */
#include "plugins/webview/script_value_json.h"

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <cmath>

namespace plugins::webview {

namespace {

// Beyond this a double no longer holds every integer, and it is written as the double it is.
constexpr double kLargestExactInteger = 9007199254740992.0;

nlohmann::json numberJson(double number) {
  if (!std::isfinite(number)) return nullptr;
  // Whole doubles become integers, so 5.0 is written as 5 rather than 5.0, while 2.5 stays a
  // double. The bound also keeps the cast within the range of int64.
  if (number == std::trunc(number) && std::abs(number) <= kLargestExactInteger) {
    return static_cast<std::int64_t>(number);
  }
  return number;
}

nlohmann::json valueJson(const QVariant& value) {
  switch (value.metaType().id()) {
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
      return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return value.toULongLong();
    case QMetaType::Double:
      return numberJson(value.toDouble());
    case QMetaType::QString:
      return value.toString().toStdString();
    case QMetaType::QByteArray: {
      nlohmann::json bytes = nlohmann::json::array();
      // Where char is signed, the byte 0xFF would be listed as -1; the cast makes it 255.
      for (const char byte : value.toByteArray()) bytes.push_back(static_cast<unsigned char>(byte));
      return bytes;
    }
    case QMetaType::QVariantList: {
      nlohmann::json items = nlohmann::json::array();
      for (const QVariant& item : value.toList()) items.push_back(valueJson(item));
      return items;
    }
    case QMetaType::QVariantMap: {
      nlohmann::json object = nlohmann::json::object();
      // toMap returns by value, so both iterators must come from this one local map.
      const QVariantMap map = value.toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it)
        object[it.key().toStdString()] = valueJson(it.value());
      return object;
    }
    default:
      return nullptr;
  }
}

}  // namespace

QString scriptValueJson(const QVariant& value) {
  // By default dump throws on text that is not valid UTF-8; with replace it writes U+FFFD instead.
  return QString::fromStdString(
      valueJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace plugins::webview
