#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "foundation/subscription.h"
#include "varnel/security/site_permission_grant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace varnel::security {

// The web-engine permissions the user granted in this session, per tab, and the origin-and-permission
// pairs the user revoked, which may not even ask again. Memory only: nothing survives a restart.
// Every change raises `revision`, so a permission prompt that was open meanwhile can see its answer is void.
class SitePermissions {
 public:
  // Raises StateError "Permission was revoked." for a blocked pair; replaces an equal grant in place.
  void grant(const SitePermissionGrant& grant);
  // Blocks the grant's origin and permission and drops every grant of that pair, in every tab.
  void revoke(const SitePermissionGrant& grant);
  bool isBlocked(const QString& origin, const QString& name) const;
  // Only the active tab may ask, only for an https web origin, and only for the page's own origin (so
  // neither a plain http page nor a frame of another site can ask).
  static bool canRequest(bool fromActiveTab, const QString& requestOrigin, const QString& pageUrl);
  // Lets a blocked pair ask again; grants it had are not restored.
  void allowAsking(const QString& key);
  void closeTab(const QString& tabId);

  // In insertion order.
  const QList<SitePermissionGrant>& grants() const { return grants_; }
  const QStringList& blocked() const { return blocked_; }
  quint64 revision() const { return revision_.state(); }

  [[nodiscard]] foundation::Subscription listen(std::function<void()> listener);
  void dispose() { revision_.dispose(); }

 private:
  void changed();

  QList<SitePermissionGrant> grants_;
  QStringList blocked_;
  foundation::StateHolder<quint64> revision_{0};
};

// One store per provider container, created on first read.
extern const foundation::Provider<std::shared_ptr<SitePermissions>> sitePermissionsProvider;

}  // namespace varnel::security
