#pragma once

#include <QString>

namespace varnel::security {

// One web-engine permission (by the web view's kind name, such as "microphone") granted to a page in a tab.
struct SitePermissionGrant {
  QString tabId;
  QString origin;
  QString name;

  // tab id, "|", origin, "|", permission name.
  QString id() const;
  // origin, "|", permission name: the key under which a revoked pair is blocked.
  QString pair() const;

  bool operator==(const SitePermissionGrant&) const = default;
};

}  // namespace varnel::security
