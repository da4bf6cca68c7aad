/*
 * Asks the user whether a site may use a permission, and takes ended grants back from the web
 * engine. A yes becomes a grant for one tab, origin and permission name in sitePermissions_. When
 * the grants change, they are compared with grantedPairs_, the list kept from the last change, and
 * what has gone is reset in the open controllers.
 */
#include "varnel/browser/page/varnel_browser.h"

#include "foundation/url.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/widgets/question_dialog.h"
#include "varnel/security/site_permissions.h"

#include <QDebug>

namespace varnel::browser {

QCoro::Task<bool> VarnelBrowser::requestSitePermission(QString url, QString name, QString tabId) {
  const QPointer<VarnelBrowser> self(this);
  const std::optional<QUrl> web = NavigationPolicy::webUri(url);
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!web || !active) co_return false;
  const QString origin = foundation::urlOrigin(*web).value_or(QString());
  if (!security::SitePermissions::canRequest(active->tabId == tabId, origin, active->url)) co_return false;
  if (sitePermissions_->isBlocked(origin, name)) co_return false;

  // Taken before the wait: a change to the permissions while the question is up voids even a yes.
  const quint64 revision = sitePermissions_->revision();
  const QString pageUrl = active->url;
  Question question;
  question.key = QStringLiteral("site-permission-dialog");
  question.title = QStringLiteral("Allow ") + name + QStringLiteral("?");
  question.text = origin + QStringLiteral(" requests ") + name +
                  QStringLiteral(
                      " access for the current page. The website can use data from this permission. You "
                      "can revoke it in Privacy Center.");
  question.no = QStringLiteral("Block");
  question.yes = QStringLiteral("Allow once");
  const std::optional<bool> answer = co_await askQuestion(this, question);
  // The comparison with true also turns an unanswered question, an empty optional, into a no.
  if (!self || answer != true || sitePermissions_->revision() != revision) co_return false;
  const std::optional<BrowserTab> now = tabs_->state().activeTab();
  // The whole address is compared, so a move to another page of the same origin voids the answer
  // too.
  if (!now || now->tabId != tabId || now->url != pageUrl || sitePermissions_->isBlocked(origin, name))
    co_return false;
  sitePermissions_->grant(security::SitePermissionGrant{tabId, origin, name});
  co_return true;
}

// The engine remembers an answer per profile and its later checks read it, so a grant that ends here
// must end there too, or the reloaded page would still hold it.
void VarnelBrowser::onSitePermissionsChanged() {
  // Grants with an equal pair() count as one here: if two share it and one ends, the pair is still
  // live and nothing is reset.
  QSet<QString> live;
  for (const security::SitePermissionGrant& grant : sitePermissions_->grants()) live.insert(grant.pair());
  for (const security::SitePermissionGrant& grant : std::as_const(grantedPairs_)) {
    if (live.contains(grant.pair())) continue;
    const webview_windows::WebviewPermissionKind kind = webview_windows::permissionKindNamed(grant.name);
    for (const auto& controller : std::as_const(controllers_)) {
      // The lambda captures nothing and takes its values as parameters, which live in the
      // coroutine's frame; captures would die with the temporary lambda while the task still runs.
      // The shared pointer keeps the controller alive even if its tab closes meanwhile.
      startPageTask(
          [](std::shared_ptr<webview_windows::WebviewController> keep, QString origin,
             webview_windows::WebviewPermissionKind kind) -> QCoro::Task<> {
            co_await keep->resetPermission(origin, kind);
          }(controller, grant.origin, kind),
          "Ending a site permission in the engine");
    }
  }
  grantedPairs_.clear();
  QSet<QString> seen;
  for (const security::SitePermissionGrant& grant : sitePermissions_->grants()) {
    if (!seen.contains(grant.pair())) {
      seen.insert(grant.pair());
      grantedPairs_.append(grant);
    }
  }
}

}  // namespace varnel::browser
