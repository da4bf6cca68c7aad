#pragma once

#include "foundation/secure_storage/secure_storage.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace varnel::services {

// The measurement service's installation and bearer token, as its enrolment reply gave them.
struct MeasurementEnrolment {
  QString installationId;
  QString token;

  // Nothing unless the text is a JSON object with a UUID installation id and a token of 32 to 512
  // letters, digits, "_" or "-".
  static std::optional<MeasurementEnrolment> parse(const QString& text);
};

// Keeps the enrolment reply in the keyring under the queue key; never anywhere in clear.
class SecureMeasurementCredentialStore {
 public:
  SecureMeasurementCredentialStore(std::shared_ptr<foundation::SecureStorage> storage, QString key);

  QCoro::Task<std::optional<QString>> read() const;
  QCoro::Task<void> write(const QString& enrolment) const;
  QCoro::Task<void> remove() const;

 private:
  std::shared_ptr<foundation::SecureStorage> storage_;
  QString key_;
};

}  // namespace varnel::services
