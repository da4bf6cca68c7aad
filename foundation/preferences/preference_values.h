#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace foundation {

// The typed view over the stored preference values, shared by the file store and the test fake.
// Each value keeps its JSON type, so a read of another type gives nothing rather than a conversion.
class PreferenceValues {
 public:
  PreferenceValues() = default;
  explicit PreferenceValues(nlohmann::ordered_json object);

  std::optional<QString> getString(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<double> getDouble(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;
  bool contains(const QString& key) const;
  QStringList keys() const;

  void set(const QString& key, nlohmann::ordered_json value);
  void remove(const QString& key);

  static nlohmann::ordered_json fromString(const QString& value);
  static nlohmann::ordered_json fromStringList(const QStringList& value);

  const nlohmann::ordered_json& json() const { return values_; }
  // The stored value of any type, or nullptr when the key is absent.
  const nlohmann::ordered_json* find(const QString& key) const;

 private:
  nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
};

}  // namespace foundation
