#pragma once

#include "foundation/preferences/preference_store.h"
#include "foundation/preferences/preference_values.h"

#include <chrono>

namespace foundation {

// The preference store for tests: the same typed behaviour as the file store, kept in memory.
// Writes can be made to fail (they still change memory, as the file store does when the disk
// refuses) or to answer late, for the failure and ordering paths of the modules above.
class MemoryPreferenceStore : public PreferenceStore {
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
  QCoro::Task<bool> setBool(const QString& key, bool value) override;
  QCoro::Task<bool> setInt(const QString& key, qint64 value) override;
  QCoro::Task<bool> setDouble(const QString& key, double value) override;
  QCoro::Task<bool> setStringList(const QString& key, const QStringList& value) override;
  QCoro::Task<bool> remove(const QString& key) override;

  void setFailWrites(bool fail) { failWrites_ = fail; }
  void setWriteDelay(std::chrono::milliseconds delay) { writeDelay_ = delay; }
  // Writes and removals asked for so far, whether they succeeded or not.
  int writeCount() const { return writeCount_; }
  // Stores a value of any JSON type, to give readers a damaged or unexpected value.
  void setRaw(const QString& key, nlohmann::ordered_json value) { values_.set(key, std::move(value)); }

 private:
  QCoro::Task<bool> store(const QString& key, std::optional<nlohmann::ordered_json> value);
  static QCoro::Task<bool> answer(bool ok, std::chrono::milliseconds delay);

  PreferenceValues values_;
  bool failWrites_ = false;
  std::chrono::milliseconds writeDelay_{0};
  int writeCount_ = 0;
};

}  // namespace foundation
