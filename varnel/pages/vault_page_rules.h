#pragma once

#include "varnel/services/vault_entry.h"

#include <QString>

#include <optional>

namespace varnel::pages {

// What the login sheet holds, as typed.
struct VaultSheetFields {
  QString address;
  QString username;
  QString password;
};

// The message under each field whose rule is broken.
struct VaultFieldErrors {
  std::optional<QString> address;
  std::optional<QString> username;
  std::optional<QString> password;

  bool any() const { return address || username || password; }
};

// What the passwords page shows and saves, apart from its widgets.
struct VaultPageRules {
  static inline const QString kNoAddress = QStringLiteral("The site address is needed.");
  static inline const QString kBadAddress = QStringLiteral("Enter a valid address, e.g. https://example.com");
  static inline const QString kNoUsername = QStringLiteral("The username is needed.");
  static inline const QString kNoPassword = QStringLiteral("The password is needed.");

  // The address must parse and hold a dot; the user name must not be blank; the password must not be
  // empty, though spaces count.
  static VaultFieldErrors validate(const VaultSheetFields& fields);
  // The trimmed address with "https://" in front unless it starts with "http://" or "https://" as typed.
  static QString addressToStore(const QString& typed);
  // The login to save: an edit keeps the entry's id and creation time, a new login gets a fresh id and
  // now. The password is kept exactly as typed.
  static services::VaultEntry entryToSave(const VaultSheetFields& fields,
                                          const std::optional<services::VaultEntry>& editing);
  // The confirmation's text before a delete.
  static QString deleteQuestion(const services::VaultEntry& entry);
};

}  // namespace varnel::pages
