/*
 * Joins a grant's fields with "|" into the string keys that SitePermissions compares.
 */
#include "varnel/security/site_permission_grant.h"

namespace varnel::security {

QString SitePermissionGrant::id() const { return tabId + u'|' + origin + u'|' + name; }

QString SitePermissionGrant::pair() const { return origin + u'|' + name; }

}  // namespace varnel::security
