#pragma once

#include "foundation/preferences/preference_store.h"
#include "foundation/preferences/preference_values.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace foundation {

// The typed reads and writes every preference store shares over one JSON object in memory. A store
// says only how a change is kept: `store` gets the key and its new JSON value, or nothing for a
// removal, after the typed value has been checked and encoded.
class JsonPreferenceStore : public PreferenceStore {
 public:
  std::optional<QString> getString(const QString& key) const override { return values_.getString(key); }
  std::optional<bool> getBool(const QString& key) const override { return values_.getBool(key); }
  std::optional<qint64> getInt(const QString& key) const override { return values_.getInt(key); }
  std::optional<double> getDouble(const QString& key) const override { return values_.getDouble(key); }
  std::optional<QStringList> getStringList(const QString& key) const override {
    return values_.getStringList(key);
  }
  bool contains(const QString& key) const override { return values_.contains(key); }
  QStringList keys() const override { return values_.keys(); }

  QCoro::Task<bool> setString(const QString& key, const QString& value) override;
  QCoro::Task<bool> setUtf8String(const QString& key, std::string value) override;
  QCoro::Task<bool> setBool(const QString& key, bool value) override;
  QCoro::Task<bool> setInt(const QString& key, qint64 value) override;
  QCoro::Task<bool> setDouble(const QString& key, double value) override;
  QCoro::Task<bool> setStringList(const QString& key, const QStringList& value) override;
  QCoro::Task<bool> remove(const QString& key) override;
  QCoro::Task<bool> copy(const QString& from, const QString& to) override;

 protected:
  virtual QCoro::Task<bool> store(const QString& key, std::optional<nlohmann::ordered_json> value) = 0;
  // A value without a stored form (a fraction that is not finite) is refused without a write.
  virtual QCoro::Task<bool> refuse();

  PreferenceValues values_;
};

}  // namespace foundation
