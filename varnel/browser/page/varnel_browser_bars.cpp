/*
 * Keeps the strips around the page in step with the active tab: blocked pop-ups, waiting script
 * questions, bookmarks and the downloaded message. What the bars show is kept per tab id in
 * members such as blockedPopupCounts_, collapsedPopupBanners_ and waitingQuestions_. Event
 * handlers change those members and call rebuild(), while the update methods take the active tab
 * and only bring the widgets in line with them.
 */
#include "varnel/browser/page/varnel_browser.h"

#include "foundation/url.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/widgets/bookmark_bar.h"
#include "varnel/browser/widgets/context_menu_sheet.h"
#include "varnel/browser/widgets/popup_blocked_bar.h"
#include "varnel/browser/widgets/script_dialog_panel.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/persistent_message.h"
#include "varnel_design/kit/sheet_overlay.h"

#include <QUrl>

#include <optional>

namespace varnel::browser {

namespace {

// The Olvek cloud's search web page, which shows results of its own.
bool isCloudSearchPage(const QString& url) {
  // The path must be exactly /search, while a query does not matter: /search?q=tea on the cloud's
  // origin matches, /search/tea does not.
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  return parsed && parsed->path() == u"/search" &&
         foundation::urlOrigin(*parsed) == foundation::urlOrigin(services::olvekCloudOrigin());
}

}  // namespace

PopupBlockedBar* VarnelBrowser::buildPopupBar() {
  // Looks up the active tab when a button is pressed, not when the bar is built, so one bar serves
  // whichever tab is in front. The callbacks copy this helper because they outlive the method.
  auto withActive = [this](const std::function<void(const BrowserTab&)>& act) {
    if (const auto active = tabs_->state().activeTab()) act(*active);
  };
  PopupBlockedBarCallbacks callbacks;
  callbacks.onAllowAlways = [this, withActive] {
    withActive([this](const BrowserTab& tab) {
      startPageTask(confirmPopupsAlways(tab), "Allowing pop-ups always");
    });
  };
  callbacks.onAllowThisVisit = [this, withActive] {
    withActive([this](const BrowserTab& tab) { startPageTask(allowPopups(tab, false), "Allowing pop-ups"); });
  };
  callbacks.onDismiss = [this, withActive] {
    withActive([this](const BrowserTab& tab) {
      collapsedPopupBanners_.insert(tab.tabId);
      rebuild();
    });
  };
  callbacks.onExpand = [this, withActive] {
    withActive([this](const BrowserTab& tab) {
      collapsedPopupBanners_.remove(tab.tabId);
      rebuild();
    });
  };
  auto* bar = new PopupBlockedBar(std::move(callbacks), this);
  bar->hide();
  return bar;
}

void VarnelBrowser::updatePopupBar(const std::optional<BrowserTab>& active) {
  // A tab with no entry counts as 0, which hides the bar and leaves its old inputs untouched.
  const int count = active ? blockedPopupCounts_.value(active->tabId) : 0;
  popupBar_->setVisible(count > 0);
  if (count <= 0) return;
  const auto blocked = lastBlockedPopups_.constFind(active->tabId);
  popupBar_->setInputs({count, collapsedPopupBanners_.contains(active->tabId), active->isPrivate,
                        active->tabId,
                        blocked != lastBlockedPopups_.constEnd() ? blocked->document : std::nullopt});
}

void VarnelBrowser::updateQuestionBar(const std::optional<BrowserTab>& active) {
  const std::optional<WaitingQuestion> shown =
      PageQuestionBar::shownFor(waitingQuestions_, active ? std::optional(active->tabId) : std::nullopt);
  if (shown) questionBar_->setQuestion(*shown);
  questionBar_->setVisible(shown.has_value());
}

void VarnelBrowser::questionAsked(const QString& tabId, const QString& url) {
  // Clears the tab's earlier question first, so a tab has at most one entry. With A and B waiting,
  // a new question from A turns [A, B] into [B, A].
  questionEnded(tabId);
  waitingQuestions_.append({tabId, url});
  rebuild();
}

void VarnelBrowser::questionEnded(const QString& tabId) {
  // The view ended the question, also without the panel's answer when the user sent the page elsewhere:
  // a panel still asking it has nothing left to answer. The next question's panel comes after this.
  if (TabWebView* view = pageArea_->view(tabId)) {
    for (ScriptDialogPanel* panel : view->findChildren<ScriptDialogPanel*>()) {
      // Panels already hidden here may still be children until deleteLater takes effect.
      // isHidden() is used since a panel in a background tab is not visible either, yet still has
      // to be closed.
      if (panel->isHidden()) continue;
      panel->hide();
      panel->deleteLater();
    }
  }
  const qsizetype removed = waitingQuestions_.removeIf(
      [&tabId](const WaitingQuestion& question) { return question.tabId == tabId; });
  // Without a removed entry the bars have nothing new to show, so the rebuild is skipped.
  if (removed > 0) rebuild();
}

void VarnelBrowser::updateBookmarkBar(const std::optional<BrowserTab>& active) {
  const bool shown = !compact_ && active && !active->url.isEmpty() && !BrowserState::isHome(active->url) &&
                     !BrowserState::isSearchRedirect(active->url) && !isCloudSearchPage(active->url);
  if (shown) {
    bookmarkBar_->setBookmarks(bookmarks_->state());
  } else {
    bookmarkBar_->hide();
  }
}

ContextMenuSheet* VarnelBrowser::contextMenu() const {
  // Null both when no sheet is open and when the open sheet holds some other content.
  return contextSheet_ ? qobject_cast<ContextMenuSheet*>(contextSheet_->content()) : nullptr;
}

void VarnelBrowser::showDownloadedMessage(const QString& fileName) {
  messages_->queue().dismissCurrent();
  // The button may be pressed after the page is gone, so the action holds it weakly.
  const QPointer<VarnelBrowser> self(this);
  pageMessage_->present(QStringLiteral("Downloaded: ") + fileName, QStringLiteral("Downloads"), [self] {
    if (self) startPageTask(self->navigateToPage(InternalPage::downloads), "Opening downloads");
  });
}

}  // namespace varnel::browser
