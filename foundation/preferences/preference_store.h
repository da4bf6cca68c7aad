#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>

namespace foundation {

// The user's key-value preferences: one shared store per user. Reads come from memory and see
// every earlier write at once; a write answers true only once its value is stored for good. A typed
// read of a missing key, or of a key holding a value of another type, gives nothing. Integers and
// fractions are different types.
class PreferenceStore {
 public:
  using Source = std::function<QCoro::Task<PreferenceStore*>()>;

  virtual ~PreferenceStore() = default;

  // The shared store; loaded from the user's configuration folder on first use.
  static QCoro::Task<PreferenceStore*> instance();
  // Replaces where instance() takes the store from (an empty source restores the file store).
  static void setSource(Source source);

  virtual std::optional<QString> getString(const QString& key) const = 0;
  virtual std::optional<bool> getBool(const QString& key) const = 0;
  virtual std::optional<qint64> getInt(const QString& key) const = 0;
  virtual std::optional<double> getDouble(const QString& key) const = 0;
  virtual std::optional<QStringList> getStringList(const QString& key) const = 0;
  virtual bool contains(const QString& key) const = 0;
  virtual QStringList keys() const = 0;

  virtual QCoro::Task<bool> setString(const QString& key, const QString& value) = 0;
  // setString for text already encoded as UTF-8: a large value built as UTF-8 is stored without being
  // converted there and back.
  virtual QCoro::Task<bool> setUtf8String(const QString& key, std::string value) = 0;
  virtual QCoro::Task<bool> setBool(const QString& key, bool value) = 0;
  virtual QCoro::Task<bool> setInt(const QString& key, qint64 value) = 0;
  // A value that is not finite is refused (false): it has no stored form.
  virtual QCoro::Task<bool> setDouble(const QString& key, double value) = 0;
  virtual QCoro::Task<bool> setStringList(const QString& key, const QStringList& value) = 0;
  virtual QCoro::Task<bool> remove(const QString& key) = 0;
  // Stores the value under `from`, whatever its type, under `to` as well: how damaged data is kept
  // aside. False when nothing is stored under `from` or the write fails.
  virtual QCoro::Task<bool> copy(const QString& from, const QString& to) = 0;
};

}  // namespace foundation
