#pragma once

#include "foundation/json.h"
#include "foundation/time.h"

#include <QString>

#include <optional>

namespace varnel::services {

struct VaultEntryChanges {
  std::optional<QString> password{};
  std::optional<QString> username{};
};

// One saved login of the password vault.
struct VaultEntry {
  QString id{};
  QString url{};
  QString username{};
  QString password{};
  foundation::Time createdAt{};

  // Same id, address and creation time.
  VaultEntry copyWith(const VaultEntryChanges& changes) const;

  // The site's host without a leading "www."; the address itself when it does not parse, and empty when
  // it parses without a host.
  QString host() const;

  // {"id", "url", "username", "password", "createdAt"}.
  foundation::Json toMap() const;
  // Nothing when "id" or "url" is missing, null or empty; any other JSON value there is taken as its
  // text. A missing user name or password is empty; a creation time that is not one is now.
  static std::optional<VaultEntry> fromMap(const foundation::Json& map);

  // What logs and test failures may show: the id, the address and how long the user name is; never the
  // user name or the password.
  QString toString() const;
};

}  // namespace varnel::services
