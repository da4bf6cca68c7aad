#pragma once

#include "foundation/errors.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace foundation {

// Secret text values by key, kept by the platform's keyring; never written in clear anywhere else.
// Every operation fails with SecureStorageError when the keyring cannot answer.
class SecureStorage {
 public:
  virtual ~SecureStorage() = default;

  // The stored text, or nothing when the key holds no entry.
  virtual QCoro::Task<std::optional<QString>> read(const QString& key) = 0;
  virtual QCoro::Task<void> write(const QString& key, const QString& value) = 0;
  // Removing a key that holds nothing succeeds.
  virtual QCoro::Task<void> remove(const QString& key) = 0;
  virtual QCoro::Task<bool> containsKey(const QString& key) = 0;
  // Gets what the first operation needs ready off the UI thread, so that operation does not hold the
  // window; called once the browser has started. Nothing to do for most stores.
  virtual void warmUp() {}
};

class SecureStorageError : public StateError {
 public:
  using StateError::StateError;
};

}  // namespace foundation
