/*
 * Converts codec values to JSON and back by walking the value recursively, one call per nested
 * item. Each direction switches on the kind of its input and builds a new tree, so the result
 * shares nothing with the source. A round trip is not exact: bytes written as a list of integers
 * come back as a list, and a non-finite double comes back as null.
 */
#include "engine/encodable_json.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace engine {

nlohmann::ordered_json toJson(const EncodableValue& value) {
  switch (value.type()) {
    case EncodableValue::Type::Null:
      return nullptr;
    case EncodableValue::Type::Bool:
      return *value.toBool();
    case EncodableValue::Type::Int:
      return *value.toInt();
    case EncodableValue::Type::Double: {
      const double number = *value.toDouble();
      return std::isfinite(number) ? nlohmann::ordered_json(number) : nlohmann::ordered_json(nullptr);
    }
    case EncodableValue::Type::String:
      return value.asString()->toStdString();
    case EncodableValue::Type::Bytes: {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (char byte : *value.asBytes()) {
        // char may be signed, so the byte goes through unsigned char first: 0xFF must give 255,
        // not -1.
        list.push_back(static_cast<int>(static_cast<unsigned char>(byte)));
      }
      return list;
    }
    case EncodableValue::Type::List: {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const EncodableValue& item : *value.asList()) {
        list.push_back(toJson(item));
      }
      return list;
    }
    case EncodableValue::Type::Map: {
      nlohmann::ordered_json object = nlohmann::ordered_json::object();
      for (const auto& [key, item] : *value.asMap()) {
        const QString* text = key.asString();
        if (text == nullptr) {
          // The throw abandons the whole conversion, even when the map lies deep inside other
          // values.
          throw std::invalid_argument("A map with a key that is not text cannot be written as JSON.");
        }
        object[text->toStdString()] = toJson(item);
      }
      return object;
    }
  }
  return nullptr;
}

EncodableValue fromJson(const nlohmann::ordered_json& json) {
  using Kind = nlohmann::ordered_json::value_t;
  switch (json.type()) {
    case Kind::null:
    // A discarded value is what the JSON parser returns for broken text when its exceptions are
    // off; it reads as null here.
    case Kind::discarded:
      return {};
    case Kind::boolean:
      return json.get<bool>();
    case Kind::number_integer:
      return json.get<std::int64_t>();
    case Kind::number_unsigned: {
      const auto number = json.get<std::uint64_t>();
      // Casting a larger number to a signed integer would turn it negative. 9223372036854775807
      // still stays an integer; 9223372036854775808 becomes a double, which may lose low digits
      // for other values in that range.
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<double>(number);
      }
      return static_cast<std::int64_t>(number);
    }
    case Kind::number_float:
      return json.get<double>();
    case Kind::string:
      return QString::fromUtf8(json.get_ref<const std::string&>());
    case Kind::binary: {
      const auto& bytes = json.get_binary();
      return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    case Kind::array: {
      EncodableList list;
      list.reserve(json.size());
      for (const auto& item : json) {
        list.push_back(fromJson(item));
      }
      return list;
    }
    case Kind::object: {
      EncodableMap map;
      for (const auto& [key, item] : json.items()) {
        // insert() searches the entries already there, so the cost grows with the square of the
        // number of keys.
        map.insert(QString::fromStdString(key), fromJson(item));
      }
      return map;
    }
  }
  return {};
}

}  // namespace engine
