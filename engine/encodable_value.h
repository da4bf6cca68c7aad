#pragma once

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;

// The codec's map: keys are values (text in practice) and entries keep the order in which they were
// first inserted, because messages that reach JSON text must come out with their keys as written.
class EncodableMap {
 public:
  using Entry = std::pair<EncodableValue, EncodableValue>;

  EncodableMap() = default;
  EncodableMap(std::initializer_list<Entry> entries);

  // Replaces the value of an existing key in place, so a rewrite never moves the key.
  void insert(EncodableValue key, EncodableValue value);
  bool remove(const EncodableValue& key);
  const EncodableValue* find(const EncodableValue& key) const;
  const EncodableValue* find(const QString& key) const;
  bool contains(const QString& key) const { return find(key) != nullptr; }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

  friend bool operator==(const EncodableMap& a, const EncodableMap& b);

 private:
  std::vector<Entry> entries_;
};

// One value of the standard message codec. Values are plain data copied between the host and the app:
// QString and QByteArray share their buffers only until one side writes, so no side can change what the
// other holds.
class EncodableValue {
 public:
  enum class Type { Null, Bool, Int, Double, String, Bytes, List, Map };

  EncodableValue() = default;
  EncodableValue(std::nullptr_t) {}
  EncodableValue(bool value) : data_(value) {}
  template <typename T>
  requires std::integral<T> &&(!std::same_as<T, bool>)&&(std::signed_integral<T> || sizeof(T) < 8)
      EncodableValue(T value)
      : data_(static_cast<std::int64_t>(value)) {}
  EncodableValue(double value) : data_(value) {}
  EncodableValue(const char* utf8) : data_(QString::fromUtf8(utf8)) {}
  EncodableValue(QString value) : data_(std::move(value)) {}
  EncodableValue(QByteArray value) : data_(std::move(value)) {}
  EncodableValue(EncodableList value) : data_(std::move(value)) {}
  EncodableValue(EncodableMap value) : data_(std::move(value)) {}

  Type type() const { return static_cast<Type>(data_.index()); }
  bool isNull() const { return type() == Type::Null; }
  bool isBool() const { return type() == Type::Bool; }
  bool isInt() const { return type() == Type::Int; }
  bool isDouble() const { return type() == Type::Double; }
  bool isNumber() const { return isInt() || isDouble(); }
  bool isString() const { return type() == Type::String; }
  bool isBytes() const { return type() == Type::Bytes; }
  bool isList() const { return type() == Type::List; }
  bool isMap() const { return type() == Type::Map; }

  // Each accessor answers only for its own kind: an integer is not a bool, a double is not an integer.
  std::optional<bool> toBool() const;
  std::optional<std::int64_t> toInt() const;
  std::optional<double> toDouble() const;
  // An integer or a double, as a double: for readers that accept any number.
  std::optional<double> toNumber() const;
  const QString* asString() const { return std::get_if<QString>(&data_); }
  const QByteArray* asBytes() const { return std::get_if<QByteArray>(&data_); }
  const EncodableList* asList() const { return std::get_if<EncodableList>(&data_); }
  const EncodableMap* asMap() const { return std::get_if<EncodableMap>(&data_); }

  // The value under a text key of a map; null when this is not a map or the key is absent.
  const EncodableValue* lookup(const QString& key) const;

  friend bool operator==(const EncodableValue& a, const EncodableValue& b) { return a.data_ == b.data_; }

 private:
  // The order of the alternatives is the order of Type.
  std::variant<std::monostate, bool, std::int64_t, double, QString, QByteArray, EncodableList, EncodableMap>
      data_;
};

}  // namespace engine
