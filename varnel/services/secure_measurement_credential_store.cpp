/*
 * Validates an enrolment reply and stores its raw text under one key. The store does not call
 * parse() itself, so text it reads or writes is unchecked until a caller parses it.
 */
#include "varnel/services/secure_measurement_credential_store.h"

#include "foundation/json.h"
#include "foundation/regex.h"

#include <utility>

namespace varnel::services {

std::optional<MeasurementEnrolment> MeasurementEnrolment::parse(const QString& text) {
  // Both patterns are built once, on the first call, and reused.
  static const foundation::Regex uuid(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  static const foundation::Regex token(QStringLiteral("^[A-Za-z0-9_-]{32,512}$"));
  try {
    const foundation::Json object = foundation::parseJson(text);
    if (!object.is_object()) {
      return std::nullopt;
    }
    const std::optional<QString> id = foundation::optionalString(object, "installationId");
    const std::optional<QString> secret = foundation::optionalString(object, "token");
    // A missing field counts like a malformed one: a UUID without hyphens or a 31-character token
    // gives nothing.
    if (!id || !secret || !uuid.test(*id) || !token.test(*secret)) {
      return std::nullopt;
    }
    return MeasurementEnrolment{*id, *secret};
  } catch (const std::exception&) {
    // Text that is not JSON ends here, so callers see the same empty result as for bad fields.
    return std::nullopt;
  }
}

SecureMeasurementCredentialStore::SecureMeasurementCredentialStore(
    std::shared_ptr<foundation::SecureStorage> storage, QString key)
    : storage_(std::move(storage)), key_(std::move(key)) {}

QCoro::Task<std::optional<QString>> SecureMeasurementCredentialStore::read() const {
  return storage_->read(key_);
}

QCoro::Task<void> SecureMeasurementCredentialStore::write(const QString& enrolment) const {
  return storage_->write(key_, enrolment);
}

QCoro::Task<void> SecureMeasurementCredentialStore::remove() const { return storage_->remove(key_); }

}  // namespace varnel::services
