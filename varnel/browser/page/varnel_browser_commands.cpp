/*
 * Carries out the page's commands: bookmarking, grouping a tab, the desktop site switch, sharing,
 * and clearing website data or revoking permissions for the settings page. Commands work on a copy
 * of the active tab or search the open tabs for a suitable live view. siteDataCommands packs the
 * settings page's share of them into callbacks that hold the browser weakly, which lead through
 * the two free coroutines back to the methods here.
 */
#include "foundation/errors.h"
#include "foundation/time.h"
#include "foundation/url.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/widgets/tab_group_dialogs.h"
#include "varnel/security/site_permissions.h"
#include "varnel_core/millis_id.h"
#include "varnel_design/kit/open_dialog.h"

namespace varnel::browser {

namespace {

const QString kNoRegularView = QStringLiteral("Open a regular webpage before clearing website data.");

// The settings page may outlive the browser page: then there is no view left to clear.
QCoro::Task<void> clearThrough(QPointer<VarnelBrowser> page, bool cache, bool cookies) {
  if (!page) throw foundation::StateError(kNoRegularView);
  co_await page->clearRegularEngineData(cache, cookies);
}

QCoro::Task<void> revokeThrough(QPointer<VarnelBrowser> page, security::SitePermissionGrant grant) {
  if (page) co_await page->revokeSitePermission(std::move(grant));
}

}  // namespace

// Works as a toggle keyed by address: a bookmarked page loses its bookmark, another gains one.
// Home and empty tabs are ignored.
void VarnelBrowser::bookmarkCurrent() {
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!active || active->url.isEmpty() || BrowserState::isHome(active->url)) return;
  if (bookmarks_->isBookmarked(active->url)) {
    startPageTask(bookmarks_->removeByUrl(active->url), "Removing a bookmark");
    showSnack(QStringLiteral("Bookmark removed"));
    return;
  }
  Bookmark bookmark;
  bookmark.id = newMillisId();
  bookmark.url = active->url;
  // A title of blanks only, such as "  ", would give an unreadable entry, so the address stands in
  // for it.
  bookmark.title = active->title.trimmed().isEmpty() ? active->url : active->title;
  bookmark.createdAt = foundation::Time::now();
  startPageTask(bookmarks_->addBookmark(bookmark), "Adding a bookmark");
  showSnack(QStringLiteral("Bookmarked: ") + bookmark.title);
}

QCoro::Task<void> VarnelBrowser::addCurrentTabToGroup() {
  const QPointer<VarnelBrowser> self(this);
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!active) co_return;
  const TabManagerPtr tabs = tabs_;
  auto* choose = new AddToGroupDialog(tabs->state().groups, active->groupId, this);
  // The dialog is a child of the browser and can be deleted with it during the wait, hence the
  // weak pointer to it as well as to the page.
  const QPointer<AddToGroupDialog> chooser(choose);
  co_await design::openDialog(choose);
  const std::optional<QString> chosen = chooser ? chooser->chosen() : std::nullopt;
  if (chooser) chooser->deleteLater();
  if (!self || !chosen) co_return;
  QString groupId = *chosen;
  // kNewGroup is a marker and not a group's id; it has to be replaced by a real id before the
  // assignment below.
  if (groupId == AddToGroupDialog::kNewGroup) {
    auto* naming = new NewTabGroupDialog(this);
    const QPointer<NewTabGroupDialog> named(naming);
    const int result = co_await design::openDialog(naming);
    // Cancelling and accepting an empty name both end as an empty string, which stops the command
    // without creating a group.
    const QString name = named && result == QDialog::Accepted ? named->pendingName() : QString();
    if (named) named->deleteLater();
    if (!self || name.isEmpty()) co_return;
    // The tab may have closed while the name was typed: no group for nobody.
    if (tabs->state().indexOf(active->tabId) < 0) co_return;
    tabs->createGroup(name);
    // Relies on createGroup appending the new group at the end of the list.
    groupId = tabs->state().groups.last().id;
  }
  // Checked again for the path that picked an existing group, where the tab may have closed while
  // the first dialog was open.
  if (tabs->state().indexOf(active->tabId) >= 0) tabs->assignTabToGroup(active->tabId, groupId);
}

QCoro::Task<void> VarnelBrowser::toggleDesktopSite() {
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!active) co_return;
  const auto controller = controllers_.value(active->tabId);
  if (!controller || controller->isDisposed()) {
    showSnack(QStringLiteral("Load a page first."));
    co_return;
  }
  // Qt WebEngine sets one user agent per profile, never per tab: the switch cannot be honoured, so
  // the tab keeps its form and the switch stays off.
  desktopSiteTabs_.remove(active->tabId);
  showSnack(QStringLiteral("Desktop site is not supported by this engine."));
}

QCoro::Task<void> VarnelBrowser::share(QString text, QString subject) {
  Q_UNUSED(text);
  Q_UNUSED(subject);
  // Linux desktops have no share sheet to hand the page to.
  showSnack(QStringLiteral("Sharing is not available on this platform."));
  // Makes the function a coroutine, as its Task return type requires, though there is nothing to
  // wait for.
  co_return;
}

bool VarnelBrowser::hasRegularEngine() const { return regularController() != nullptr; }

// Returns the first live view of a non-private tab in tab order, or null. The shared pointer keeps
// the controller object alive for a caller that waits on it.
std::shared_ptr<webview_windows::WebviewController> VarnelBrowser::regularController() const {
  // A released view cannot clear anything; a later regular tab with a live one can.
  for (const BrowserTab& tab : tabs_->state().tabs) {
    if (tab.isPrivate) continue;
    const auto controller = controllers_.value(tab.tabId);
    if (controller && !controller->isDisposed()) return controller;
  }
  return nullptr;
}

QCoro::Task<void> VarnelBrowser::clearRegularEngineData(bool cache, bool cookies) {
  const auto controller = regularController();
  if (!controller) throw foundation::StateError(kNoRegularView);
  // Cookies go first, and a failure there leaves the cache uncleared, since the exception ends the
  // coroutine.
  if (cookies) co_await controller->clearCookies();
  if (cache) co_await controller->clearCache();
}

QCoro::Task<void> VarnelBrowser::revokeSitePermission(security::SitePermissionGrant grant) {
  // The grant has to go before the reloads, or the reloaded pages would still find it.
  sitePermissions_->revoke(grant);
  // Collected before the first wait, because tabs can open or close while a reload is running and
  // that would upset a loop over the live list.
  QList<std::shared_ptr<webview_windows::WebviewController>> reloads;
  for (const BrowserTab& tab : tabs_->state().tabs) {
    const std::optional<QUrl> url = NavigationPolicy::webUri(tab.url);
    // Compares origins and not whole addresses, so two tabs on different pages of one site both
    // reload. Tabs without a web address are skipped.
    if (!url || foundation::urlOrigin(*url) != grant.origin) continue;
    if (const auto controller = controllers_.value(tab.tabId)) reloads.append(controller);
  }
  // One after the other, so the page runs again without the permission; a failure stops the rest.
  for (const auto& controller : reloads) co_await controller->reload();
}

SiteDataCommands VarnelBrowser::siteDataCommands() {
  const QPointer<VarnelBrowser> self(this);
  SiteDataCommands commands;
  // Calls a free coroutine that copies the weak pointer into its own frame. A coroutine lambda
  // would read its capture from the lambda object, which may be gone by the time it resumes.
  commands.clearRegularEngineData = [self](bool cache, bool cookies) {
    return clearThrough(self, cache, cookies);
  };
  commands.revokeSitePermission = [self](security::SitePermissionGrant grant) {
    return revokeThrough(self, std::move(grant));
  };
  // A snapshot: it does not follow tabs opened or closed later, and clearRegularEngineData looks
  // for a view again when called.
  commands.hasRegularEngine = hasRegularEngine();
  return commands;
}

}  // namespace varnel::browser
