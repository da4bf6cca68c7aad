/*
 * Keeps the session's grants and a block list of pair() keys, and decides which page may ask for a
 * permission. grant() consults the block list first, so a revoked pair stays refused until
 * allowAsking() takes its key out. Each change that goes through ends in changed(), which raises
 * the revision that listen() subscribes to.
 */
#include "varnel/security/site_permissions.h"

#include "foundation/errors.h"
#include "foundation/url.h"
#include "varnel/browser/navigation_policy.h"

#include <algorithm>

namespace varnel::security {
namespace {

std::optional<QString> webOrigin(const QString& url) {
  const std::optional<QUrl> parsed = browser::NavigationPolicy::webUri(url);
  return parsed ? foundation::urlOrigin(*parsed) : std::nullopt;
}

}  // namespace

void SitePermissions::grant(const SitePermissionGrant& grant) {
  // Checked before the list is touched, so a refused grant alters neither the grants nor the
  // revision.
  if (isBlocked(grant.origin, grant.name))
    throw foundation::StateError(QStringLiteral("Permission was revoked."));
  const QString id = grant.id();
  // The id includes the tab, so one origin and permission granted in two tabs makes two entries.
  const auto existing = std::find_if(grants_.begin(), grants_.end(),
                                     [&id](const SitePermissionGrant& g) { return g.id() == id; });
  if (existing == grants_.end()) {
    grants_.append(grant);
  } else {
    *existing = grant;
  }
  changed();
}

void SitePermissions::revoke(const SitePermissionGrant& grant) {
  const QString pair = grant.pair();
  if (!blocked_.contains(pair)) blocked_.append(pair);
  grants_.removeIf([&pair](const SitePermissionGrant& g) { return g.pair() == pair; });
  changed();
}

bool SitePermissions::isBlocked(const QString& origin, const QString& name) const {
  // The tab id can stay empty because pair() does not read it.
  return blocked_.contains(SitePermissionGrant{QString(), origin, name}.pair());
}

bool SitePermissions::canRequest(bool fromActiveTab, const QString& requestOrigin, const QString& pageUrl) {
  if (!fromActiveTab) return false;
  const std::optional<QUrl> request = browser::NavigationPolicy::webUri(requestOrigin);
  if (!request || request->scheme() != u"https") return false;
  const std::optional<QString> pageOrigin = webOrigin(pageUrl);
  // The page's origin must exist before the comparison: two missing origins would otherwise count
  // as equal.
  return pageOrigin && foundation::urlOrigin(*request) == pageOrigin;
}

// The key has the form pair() builds, as listed by blocked().
void SitePermissions::allowAsking(const QString& key) {
  blocked_.removeAll(key);
  changed();
}

// Blocked pairs stay, since they belong to no tab.
void SitePermissions::closeTab(const QString& tabId) {
  grants_.removeIf([&tabId](const SitePermissionGrant& g) { return g.tabId == tabId; });
  changed();
}

foundation::Subscription SitePermissions::listen(std::function<void()> listener) {
  return revision_.listen([listener = std::move(listener)](const quint64&) { listener(); });
}

void SitePermissions::changed() { revision_.set(revision_.state() + 1); }

const foundation::Provider<std::shared_ptr<SitePermissions>> sitePermissionsProvider(
    QStringLiteral("sitePermissionsProvider"), [](foundation::Ref& ref) {
      auto store = std::make_shared<SitePermissions>();
      ref.onDispose([store] { store->dispose(); });
      return store;
    });

}  // namespace varnel::security
