/*
 * Judges the windows that pages ask to open, and opens the admitted ones as tabs or hands them on
 * as downloads. A request without a user gesture needs the site's permission; lacking it, the
 * request is counted and the latest one kept per tab, for a bar from which the user can allow the
 * site. Once that permission is stored, the kept pop-up goes through the same policy and ad check
 * as a clicked one. The kept record goes when the tab moves on to another document or site. Tabs
 * can change or close during the waits, so the code looks them up again by id afterwards.
 */
#include "varnel/browser/page/varnel_browser.h"

#include "foundation/json.h"
#include "foundation/url.h"
#include "varnel/browser/ad_block_service.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/widgets/page_question_sheet.h"
#include "varnel/browser/widgets/tab_web_view.h"
#include "varnel/security/popup_permissions.h"
#include "varnel/services/download_manager.h"

#include <QDebug>
#include <QUrl>

namespace varnel::browser {

namespace {

// Whether both addresses read and are of one origin (or both of none).
bool sameOrigin(const QString& one, const QString& other) {
  const std::optional<QUrl> first = foundation::parseUrl(one);
  const std::optional<QUrl> second = foundation::parseUrl(other);
  return first && second && foundation::urlOrigin(*first) == foundation::urlOrigin(*second);
}

}  // namespace

// Fields of the request count only with the right JSON type: without a text url nothing happens,
// and a userGesture of 1 instead of true is no gesture.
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
  // A page the tab no longer shows, one left or one under the tab's error page, opens nothing and blocks
  // nothing in its name. Hosts that do not say which page asked are taken to mean the one shown.
  const auto pageField = request.find("pageUrl");
  const std::optional<QString> asker = pageField != request.end() && pageField->is_string()
                                           ? std::optional(foundation::toQString(*pageField))
                                           : std::nullopt;
  // Reads the tab list anew at each call, since it is asked again after the wait for the
  // permissions. It gives nothing once the tab is closed or shows another origin than the asking
  // page.
  const auto shownPage = [this, &tab, &asker]() -> std::optional<QString> {
    const qsizetype listed = tabs_->state().indexOf(tab.tabId);
    if (listed < 0) return std::nullopt;
    const QString shown = tabs_->state().tabs.at(listed).url;
    if (asker && !sameOrigin(*asker, shown)) return std::nullopt;
    return shown;
  };
  if (!shownPage()) co_return;
  const auto documentField = request.find("document");
  const std::optional<qint64> document = documentField != request.end() && documentField->is_number_integer()
                                             ? std::optional(documentField->get<qint64>())
                                             : std::nullopt;

  // A user gesture needs no stored permission and goes straight to admitPopup. Without one, a
  // failure to load the permissions is just logged, and allows() still decides.
  if (!gesture) {
    try {
      co_await popupPermissions_->ready();
    } catch (const std::exception& error) {
      qDebug().noquote() << "Pop-up permissions unreadable:" << error.what();
    }
    if (!self) co_return;
    const std::optional<QString> shown = shownPage();
    if (!shown) co_return;
    if (!popupPermissions_->allows(tab.tabId, *shown, tab.isPrivate)) {
      recordBlockedPopup(tab.tabId, {url, *shown, document});
      co_return;
    }
  }
  const PopupAdmission admitted = co_await admitPopup(url, tab);
  if (!self) co_return;
  if (!admitted.refusal.isEmpty()) showSnack(admitted.refusal);
  if (!admitted.opener) co_return;
  if (services::DownloadManager::shouldInterceptNavigation(url)) {
    co_await handleDownloadRequest(*admitted.opener, url);
  } else {
    const QString opened = co_await openInNewTab(url, *admitted.opener);
    if (self && !opened.isEmpty()) holdClicksAsOpened(opened);
  }
}

// The result has three forms: an opener means go on, a refusal alone is a sentence to show the
// user, and neither means drop the request silently, as when the ad check fails or the tab has
// closed.
QCoro::Task<VarnelBrowser::PopupAdmission> VarnelBrowser::admitPopup(QString url, BrowserTab tab) {
  const QPointer<VarnelBrowser> self(this);
  if (NavigationPolicy::standard().decide(url) != NavigationDisposition::allow)
    co_return PopupAdmission{std::nullopt,
                             QStringLiteral("This popup destination is unavailable or blocked.")};
  const qsizetype listed = tabs_->state().indexOf(tab.tabId);
  const QString pageUrl = listed >= 0 ? tabs_->state().tabs.at(listed).url : tab.url;
  bool blocked = false;
  try {
    blocked = co_await adBlock_->shouldBlockNavigation(url, pageUrl);
  } catch (const std::exception& error) {
    qDebug().noquote() << "Pop-up check failed:" << error.what();
    co_return PopupAdmission{};
  }
  if (!self) co_return PopupAdmission{};
  if (blocked)
    co_return PopupAdmission{std::nullopt, QStringLiteral("VARNEL blocked an advertising redirect.")};
  // Looked up a second time because tabs may have closed or moved during the check, which makes
  // the earlier index stale. The caller gets the tab as it is now.
  const qsizetype at = tabs_->state().indexOf(tab.tabId);
  if (at < 0) co_return PopupAdmission{};
  co_return PopupAdmission{tabs_->state().tabs.at(at), QString()};
}

// Gives the new tab's id, or an empty string when the address is not a web one; handleNewWindow
// then has no tab to hold clicks in.
QCoro::Task<QString> VarnelBrowser::openInNewTab(QString url, BrowserTab opener, bool background,
                                                 bool isPrivate) {
  const std::optional<QUrl> web = NavigationPolicy::webUri(url);
  if (!web) {
    showSnack(kOnlyWebLinks);
    co_return QString();
  }
  NewTab tab;
  tab.url = url;
  tab.title = foundation::shownHost(*web);
  // A private opener makes the new tab private whatever the caller passed, so a pop-up cannot
  // leave private browsing.
  tab.isPrivate = isPrivate || opener.isPrivate;
  tab.activate = !background;
  tab.openerTabId = opener.tabId;
  co_return co_await tabs_->createTab(tab);
}

// A tab just created may have no controller yet; its id is then noted in pageOpenedTabs_ instead.
void VarnelBrowser::holdClicksAsOpened(const QString& tabId) {
  const auto controller = controllers_.constFind(tabId);
  if (controller == controllers_.constEnd()) {
    pageOpenedTabs_.insert(tabId);
    return;
  }
  startPageTask((*controller)->holdClicksAsOpened(), "Holding clicks in a tab a page opened");
}

void VarnelBrowser::openReminder(const std::optional<QString>& url) {
  // Stored records can be edited outside the app: the address passes the gate like any other.
  const std::optional<QUrl> web = url ? NavigationPolicy::webUri(*url) : std::nullopt;
  // A reminder without an address, or with one the gate turns down, leads to the list of reminders
  // instead of doing nothing.
  if (!web) {
    startPageTask(navigateToPage(InternalPage::scheduledResearch), "Opening the saved reminders");
    return;
  }
  NewTab tab;
  tab.url = *url;
  tab.title = foundation::shownHost(*web);
  startPageTask(tabs_->createTab(tab), "Opening a reminder's page");
}

void VarnelBrowser::recordBlockedPopup(const QString& tabId, const BlockedPopup& popup) {
  if (popup.document) {
    // Must come before the count, as it clears the records of an earlier document. With document 5
    // shown and two pop-ups counted, one told for 6 first drops both and then counts as 1; one
    // told for 4 changes nothing and returns below.
    followDocument(tabId, *popup.document);
    // Told only after the tab went on to a later document: that page is gone.
    if (*popup.document < viewPages_.value(tabId).document.value_or(0)) return;
  }
  ++blockedPopupCounts_[tabId];
  lastBlockedPopups_.insert(tabId, popup);
  rebuild();
}

void VarnelBrowser::followDocument(const QString& tabId, qint64 document) {
  ViewPage& shown = viewPages_[tabId];
  // Document numbers only go forward, so a late message about an earlier page cannot bring it
  // back.
  if (shown.document && *shown.document >= document) return;
  shown.document = document;
  const auto blocked = lastBlockedPopups_.constFind(tabId);
  // A pop-up recorded without a document number differs from every number, so it is forgotten here
  // too.
  if (blocked != lastBlockedPopups_.constEnd() && blocked->document != document) forgetBlockedPopups(tabId);
}

void VarnelBrowser::forgetBlockedPopups(const QString& tabId) {
  blockedPopupCounts_.remove(tabId);
  lastBlockedPopups_.remove(tabId);
  collapsedPopupBanners_.remove(tabId);
  // The question whether to allow the site always is about the bar, and goes with it.
  if (popupsAlwaysQuestion_ && popupsAlwaysQuestion_->parentWidget() == pageArea_->view(tabId))
    popupsAlwaysQuestion_->dismiss();
  rebuild();
}

QCoro::Task<void> VarnelBrowser::tellViewOfPopupPermission(QString tabId, QString url) {
  const QPointer<VarnelBrowser> self(this);
  try {
    co_await popupPermissions_->ready();
  } catch (const std::exception& error) {
    qDebug().noquote() << "Pop-up permissions unreadable:" << error.what();
  }
  // A later address has its own turn.
  if (!self || viewPages_.value(tabId).url != url) co_return;
  const qsizetype at = tabs_->state().indexOf(tabId);
  if (at < 0) co_return;
  const bool allowed = popupPermissions_->allows(tabId, url, tabs_->state().tabs.at(at).isPrivate);
  // The controller is told of a no as well, with an empty page in place of the address.
  withController(tabId, [page = allowed ? url : QString()](webview_windows::WebviewController& view) {
    return view.allowPopupsFrom(page);
  });
}

// Moving between pages of one origin keeps the bar. An address that cannot be parsed counts as
// another site, so the record is dropped.
void VarnelBrowser::forgetPopupsOfLeftSite(const QString& tabId, const QString& url) {
  const auto blocked = lastBlockedPopups_.constFind(tabId);
  if (blocked == lastBlockedPopups_.constEnd()) return;
  if (sameOrigin(blocked->pageUrl, url)) return;
  forgetBlockedPopups(tabId);
}

QCoro::Task<void> VarnelBrowser::confirmPopupsAlways(BrowserTab tab) {
  const QPointer<VarnelBrowser> self(this);
  // One question at a time: a second click of the one that asked finds it up, and hands it the keys again.
  if (popupsAlwaysQuestion_) {
    popupsAlwaysQuestion_->takeKeys();
    co_return;
  }
  const auto blocked = lastBlockedPopups_.constFind(tab.tabId);
  TabWebView* view = pageArea_->view(tab.tabId);
  if (blocked == lastBlockedPopups_.constEnd() || !view) co_return;
  // A copy, because the map may change while the question is up and the iterator would no longer
  // hold.
  const BlockedPopup asked = *blocked;
  const std::optional<QString> origin = security::PopupPermissions::origin(asked.pageUrl);
  if (!origin) co_return;
  Question question;
  question.key = QStringLiteral("popup-always-question");
  question.title = QStringLiteral("Always allow pop-ups from this site?");
  question.text =
      *origin + QStringLiteral(
                    " will open pop-up windows on every visit from now on, without asking. VARNEL "
                    "keeps this until you remove the site in Settings → Privacy and security.");
  question.no = QStringLiteral("Cancel");
  question.yes = QStringLiteral("Always allow");
  // Over the tab's page, which it is about: leaving the tab answers no, as the bar's going does.
  const QPointer<PageQuestionSheet> sheet = new PageQuestionSheet(view, question);
  popupsAlwaysQuestion_ = sheet;
  foundation::Subscription leave = tabs_->listen([sheet, id = tab.tabId](const TabManagerState& tabs) {
    if (sheet && tabs.activeTabId != id) sheet->dismiss();
  });
  sheet->open();
  const std::optional<bool> answer = co_await sheet->answer();
  if (!self) co_return;
  leave.cancel();
  if (answer != true) co_return;
  // The bar tells of the same page's pop-up still, or the answer is about a page the tab has left.
  const auto now = lastBlockedPopups_.constFind(tab.tabId);
  // The document and origin are compared, not the pop-up's own address: a further pop-up blocked
  // on the same page meanwhile does not void the answer.
  if (now == lastBlockedPopups_.constEnd() || now->document != asked.document ||
      !sameOrigin(now->pageUrl, asked.pageUrl))
    co_return;
  co_await allowPopups(std::move(tab), true);
}

// The permission is stored before the bar's records are cleared, so if storing fails they are
// still there for another try. With remember set, as confirmPopupsAlways does, the choice is meant
// to last beyond this visit.
QCoro::Task<void> VarnelBrowser::allowPopups(BrowserTab tab, bool remember) {
  const QPointer<VarnelBrowser> self(this);
  std::optional<BlockedPopup> blocked;
  try {
    const qsizetype at = tabs_->state().indexOf(tab.tabId);
    const BrowserTab current = at >= 0 ? tabs_->state().tabs.at(at) : tab;
    // The permission is for the site whose pop-up was blocked, whatever the tab has gone on to since.
    const auto opener = lastBlockedPopups_.constFind(tab.tabId);
    const QString site = opener != lastBlockedPopups_.constEnd() ? opener->pageUrl : current.url;
    co_await popupPermissions_->allow(current.tabId, site, current.isPrivate, remember);
    if (!self) co_return;
    blockedPopupCounts_.remove(tab.tabId);
    collapsedPopupBanners_.remove(tab.tabId);
    // Taken after the wait, so this is the latest pop-up blocked by then, or none if the record
    // went meanwhile.
    if (lastBlockedPopups_.contains(tab.tabId)) blocked = lastBlockedPopups_.take(tab.tabId);
    rebuild();
    const QString shown = viewPages_.value(tab.tabId).url;
    if (!shown.isEmpty())
      startPageTask(tellViewOfPopupPermission(tab.tabId, shown), "Letting a page open pop-ups");
  } catch (const std::exception& error) {
    qDebug().noquote() << "Pop-up permission not saved:" << error.what();
    if (self) showSnack(QStringLiteral("Popup permission could not be saved. Try again."));
    co_return;
  }
  co_await openAllowedPopup(std::move(tab), std::move(blocked));
}

QCoro::Task<void> VarnelBrowser::openAllowedPopup(BrowserTab tab, std::optional<BlockedPopup> blocked) {
  const QPointer<VarnelBrowser> self(this);
  const qsizetype at = tabs_->state().indexOf(tab.tabId);
  const std::optional<QUrl> shown =
      at >= 0 ? foundation::parseUrl(tabs_->state().tabs.at(at).url) : std::nullopt;
  const std::optional<QUrl> opener = blocked ? foundation::parseUrl(blocked->pageUrl) : std::nullopt;
  // A pop-up of a page the tab has left is not the one the user let through.
  const std::optional<QString> origin = shown ? foundation::urlOrigin(*shown) : std::nullopt;
  // Stricter than sameOrigin: two addresses that both have no origin do not pass. An empty blocked
  // leaves opener empty and ends here too, which is why blocked can be dereferenced further down.
  if (!origin || !opener || origin != foundation::urlOrigin(*opener)) {
    showSnack(QStringLiteral("Pop-ups allowed."));
    co_return;
  }
  // A download is the user's to start: the page gets the file when the user asks for it again.
  if (services::DownloadManager::shouldInterceptNavigation(blocked->url)) {
    showSnack(QStringLiteral("Pop-ups allowed. Tap the download button again."));
    co_return;
  }
  // Allowing pop-ups does not overrule the navigation policy or the ad check, so the destination
  // can still be refused.
  const PopupAdmission admitted = co_await admitPopup(blocked->url, tab);
  if (!self) co_return;
  if (!admitted.opener) {
    showSnack(QStringLiteral("Pop-ups allowed."));
    if (!admitted.refusal.isEmpty()) showSnack(admitted.refusal);
    co_return;
  }
  showSnack(QStringLiteral("Pop-ups allowed. The blocked pop-up opened in a new tab."));
  co_await openInNewTab(blocked->url, *admitted.opener);
}

}  // namespace varnel::browser
