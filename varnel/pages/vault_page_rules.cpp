/*
 * Checks what was typed into the login sheet and turns it into the entry to save. validate() sees
 * the trimmed address before a scheme is added and has to run first, as entryToSave() checks
 * nothing again.
 */
#include "varnel/pages/vault_page_rules.h"

#include "foundation/url.h"
#include "varnel_core/millis_id.h"

namespace varnel::pages {

VaultFieldErrors VaultPageRules::validate(const VaultSheetFields& fields) {
  VaultFieldErrors errors;
  const QString address = fields.address.trimmed();
  if (address.isEmpty()) {
    errors.address = kNoAddress;
  } else if (!foundation::parseUrl(address) || !address.contains(u'.')) {
    // A name without a dot, such as localhost, ends up here whether or not it parses.
    errors.address = kBadAddress;
  }
  if (fields.username.trimmed().isEmpty()) errors.username = kNoUsername;
  if (fields.password.isEmpty()) errors.password = kNoPassword;
  return errors;
}

QString VaultPageRules::addressToStore(const QString& typed) {
  const QString address = typed.trimmed();
  if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"))) {
    return address;
  }
  // A bare example.com typed with spaces around it is stored trimmed, with the https scheme in
  // front.
  return QStringLiteral("https://") + address;
}

services::VaultEntry VaultPageRules::entryToSave(const VaultSheetFields& fields,
                                                 const std::optional<services::VaultEntry>& editing) {
  // The address and user name are trimmed, but spaces may belong to a password.
  return services::VaultEntry{
      .id = editing ? editing->id : newMillisId(),
      .url = addressToStore(fields.address),
      .username = fields.username.trimmed(),
      .password = fields.password,
      .createdAt = editing ? editing->createdAt : foundation::Time::now(),
  };
}

QString VaultPageRules::deleteQuestion(const services::VaultEntry& entry) {
  return QStringLiteral("The login for ") + entry.username + QStringLiteral(" at ") + entry.host() +
         QStringLiteral(" will be removed from this device. This cannot be undone.");
}

}  // namespace varnel::pages
