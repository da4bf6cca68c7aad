#include "varnel/browser/page/varnel_browser.h"

#include "foundation/json.h"
#include "foundation/url.h"
#include "varnel/browser/ad_block_service.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/security/popup_permissions.h"
#include "varnel/services/download_manager.h"

#include <QDebug>
#include <QUrl>

namespace varnel::browser {

QCoro::Task<void> VarnelBrowser::handleNewWindow(nlohmann::ordered_json request, BrowserTab tab) {
  const QPointer<VarnelBrowser> self(this);
  if (!request.is_object()) co_return;
  const auto urlField = request.find("url");
  const QString url =
      urlField != request.end() && urlField->is_string() ? foundation::toQString(*urlField) : QString();
  const auto gestureField = request.find("userGesture");
  const bool gesture =
      gestureField != request.end() && gestureField->is_boolean() && gestureField->get<bool>();
  if (url.isEmpty()) co_return;

  if (!gesture) {
    try {
      co_await popupPermissions_->ready();
    } catch (const std::exception& error) {
      qDebug().noquote() << "Pop-up permissions unreadable:" << error.what();
    }
    if (!self) co_return;
    if (!popupPermissions_->allows(tab.tabId, tab.url, tab.isPrivate)) {
      recordBlockedPopup(tab.tabId);
      co_return;
    }
  }
  if (NavigationPolicy::standard().decide(url) != NavigationDisposition::allow) {
    showSnack(QStringLiteral("This popup destination is unavailable or blocked."));
    co_return;
  }
  const qsizetype listed = tabs_->state().indexOf(tab.tabId);
  const QString pageUrl = listed >= 0 ? tabs_->state().tabs.at(listed).url : tab.url;
  bool blocked = false;
  try {
    blocked = co_await adBlock_->shouldBlockNavigation(url, pageUrl);
  } catch (const std::exception& error) {
    qDebug().noquote() << "Pop-up check failed:" << error.what();
    co_return;
  }
  if (!self) co_return;
  if (blocked) {
    showSnack(QStringLiteral("VARNEL blocked an advertising redirect."));
    co_return;
  }
  const qsizetype at = tabs_->state().indexOf(tab.tabId);
  if (at < 0) co_return;
  const BrowserTab opener = tabs_->state().tabs.at(at);
  if (services::DownloadManager::shouldInterceptNavigation(url)) {
    co_await handleDownloadRequest(opener, url);
  } else {
    co_await openInNewTab(url, opener);
  }
}

QCoro::Task<void> VarnelBrowser::openInNewTab(QString url, BrowserTab opener, bool background,
                                              bool isPrivate) {
  const std::optional<QUrl> web = NavigationPolicy::webUri(url);
  if (!web) {
    showSnack(kOnlyWebLinks);
    co_return;
  }
  NewTab tab;
  tab.url = url;
  tab.title = foundation::shownHost(*web);
  tab.isPrivate = isPrivate || opener.isPrivate;
  tab.activate = !background;
  tab.openerTabId = opener.tabId;
  co_await tabs_->createTab(tab);
}

void VarnelBrowser::openReminder(const std::optional<QString>& url) {
  // Stored records can be edited outside the app: the address passes the gate like any other.
  const std::optional<QUrl> web = url ? NavigationPolicy::webUri(*url) : std::nullopt;
  if (!web) {
    startPageTask(navigateToPage(InternalPage::scheduledResearch), "Opening the saved reminders");
    return;
  }
  NewTab tab;
  tab.url = *url;
  tab.title = foundation::shownHost(*web);
  startPageTask(tabs_->createTab(tab), "Opening a reminder's page");
}

void VarnelBrowser::recordBlockedPopup(const QString& tabId, int count) {
  blockedPopupCounts_[tabId] += count;
  rebuild();
}

QCoro::Task<void> VarnelBrowser::allowPopups(BrowserTab tab, bool remember) {
  const QPointer<VarnelBrowser> self(this);
  try {
    const qsizetype at = tabs_->state().indexOf(tab.tabId);
    const BrowserTab current = at >= 0 ? tabs_->state().tabs.at(at) : tab;
    co_await popupPermissions_->allow(current.tabId, current.url, current.isPrivate, remember);
    if (!self) co_return;
    blockedPopupCounts_.remove(tab.tabId);
    collapsedPopupBanners_.remove(tab.tabId);
    rebuild();
    showSnack(QStringLiteral("Pop-ups allowed. Tap the download button again."));
  } catch (const std::exception& error) {
    qDebug().noquote() << "Pop-up permission not saved:" << error.what();
    if (self) showSnack(QStringLiteral("Popup permission could not be saved. Try again."));
  }
}

}  // namespace varnel::browser
