/*
 * Runs the browser's side menu and opens the tab switcher. The menu sheet is built once; each
 * opening fills it from menuInputs and subscribes to the states it shows, and a change in one of
 * them makes a complete new set of inputs. Most entries go through dismissMenuThen, which closes
 * the sheet and ends the subscriptions before the action runs. menu_ is set from an opening until
 * the sheet reports that it has closed, so it also serves as the guard against opening twice.
 */
#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/history_notifier.h"
#include "varnel/app/reading_list_notifier.h"
#include "varnel/browser/home/home_page.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/widgets/browser_menu.h"
#include "varnel/browser/widgets/browser_menu_row.h"
#include "varnel/browser/widgets/olvek_login_dialog.h"
#include "varnel/browser/widgets/privacy_panel_sheet.h"
#include "varnel/browser/widgets/tab_switcher_sheet.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/guest_manager.h"
#include "varnel_design/kit/sheet_overlay.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_platform/url_launcher.h"

namespace varnel::browser {

namespace {

// The container comes as a plain pointer without ownership, so it has to outlive the dialog. The
// page is guarded and is checked before either is used.
QCoro::Task<void> signIn(QPointer<VarnelBrowser> page, foundation::ProviderContainer* container,
                         SignInEnvironment environment) {
  if (!page) co_return;
  // What the dialog ends with is not the menu's business: the account state tells the rest.
  co_await OlvekLoginDialog::show(page, *container, environment);
}

// Holds the launcher and the address by value, so both last until the opening has finished,
// whatever becomes of the menu that started it.
QCoro::Task<void> launchExternally(std::shared_ptr<platform::UrlLauncher> launcher, QString url) {
  co_await launcher->openUrl(QUrl(url));
}

}  // namespace

void VarnelBrowser::showPrivacyPanel() { PrivacyPanelSheet::show(this, container_); }

void VarnelBrowser::openMenuSheet() {
  // Open, or still sliding away.
  if (menu_) return;
  // The history count is read afresh: entries may have been written elsewhere.
  startPageTask(container_.read(app::historyProvider)->refresh(), "Reading the history for the menu");
  // The keys leave any field for the page, which the sheet gives them back to as it closes: neither a field
  // that would start editing again nor nothing at all.
  focusContent();
  // The sheet and its menu are built once and kept hidden between openings: the menu's widgets are built
  // again only where what it shows has changed since.
  if (!menuSheet_) {
    auto* sheet = new design::SideSheet(window(), new BrowserMenu(), 320);
    sheet->setObjectName(QStringLiteral("browser-menu-sidebar"));
    menuSheet_ = sheet;
    // Runs when the sheet has closed, not when it is dismissed, so a request to open the menu in
    // between is ignored. The sheet is kept for the next opening and only the link to its menu is
    // cleared.
    connect(sheet, &design::SheetOverlay::closed, this, [this] {
      menuSubscriptions_.clear();
      menu_ = nullptr;
    });
  }
  // The cast holds because the sheet's content is the BrowserMenu it was built with above.
  menu_ = static_cast<BrowserMenu*>(menuSheet_->content());
  // Filled before the sheet opens, so it does not appear with the state of its last showing. If
  // the history refresh started above ends later, its result arrives through the subscription made
  // next.
  menu_->showAfresh(menuInputs());
  watchWhileMenuOpen();
  menuSheet_->open();
}

// Clears the old subscriptions first, so that one change does not refresh the menu several times.
// The callbacks hold a plain this, and the list that keeps them subscribed is a member of the same
// object.
void VarnelBrowser::watchWhileMenuOpen() {
  menuSubscriptions_.clear();
  auto refresh = [this] { refreshMenu(); };
  menuSubscriptions_.push_back(tabs_->listen([refresh](const TabManagerState&) { refresh(); }));
  menuSubscriptions_.push_back(bookmarks_->listen([refresh](const QList<Bookmark>&) { refresh(); }));
  menuSubscriptions_.push_back(
      container_.read(app::historyProvider)->listen([refresh](const QList<HistoryEntry>&) { refresh(); }));
  menuSubscriptions_.push_back(
      container_.read(app::readingListProvider)->listen([refresh](const QList<ReadingListItem>&) {
        refresh();
      }));
  menuSubscriptions_.push_back(downloads_->listen([refresh](const QList<DownloadItem>&) { refresh(); }));
  menuSubscriptions_.push_back(container_.read(services::guestManagerProvider)->listen(refresh));
}

// A dismissed sheet keeps menu_ until it has closed, so the sheet is also asked whether it is
// open. Otherwise this does nothing, which lets late callers use it freely.
void VarnelBrowser::refreshMenu() {
  if (menu_ && menuSheet_ && menuSheet_->isOpen()) menu_->setInputs(menuInputs());
}

// Ends the subscriptions at once instead of waiting for the sheet to close, so that state changed
// by the action does not redraw a menu that is on its way out.
void VarnelBrowser::dismissMenuThen(const std::function<void()>& action) {
  if (menuSheet_) menuSheet_->dismiss();
  menuSubscriptions_.clear();
  action();
}

void VarnelBrowser::openPage(InternalPage page) {
  startPageTask(navigateToPage(page), "Opening a page from the menu");
}

void VarnelBrowser::newTabFromMenu(bool isPrivate) {
  // Emptied before the tab opens, so the previous tab's address does not stay in the field.
  setAddressText(QString());
  NewTab tab;
  tab.isPrivate = isPrivate;
  openBlankTab(tab, "Opening a tab from the menu");
}

void VarnelBrowser::goHome() {
  if (const auto active = tabs_->state().activeTab()) showHome(*active);
}

// Builds the menu's whole content from the current state. It runs again at each refresh, so it
// should only read. The closures take a copy of the active tab, not a reference into the state,
// because they run after this function has returned.
BrowserMenuInputs VarnelBrowser::menuInputs() {
  const TabManagerState& s = tabs_->state();
  const std::optional<BrowserTab> active = s.activeTab();
  const bool isPrivate = active && active->isPrivate;
  const QPointer<VarnelBrowser> self(this);
  // Every entry but the desktop-site switch closes the menu first; each acts on the tab as drawn.
  auto closeThen = [self](std::function<void()> action) -> MenuAction {
    // The check of self comes before the action, which is what allows the actions wrapped below to
    // capture a plain this. An action with a plain this that is not wrapped would need a check of
    // its own.
    return [self, action = std::move(action)] {
      if (self) self->dismissMenuThen(action);
    };
  };
  auto onCaptured = [this,
                     active](const std::function<QCoro::Task<>(webview_windows::WebviewController&)>& act) {
    // The tab is the one captured when the inputs were made, but its controller is looked up on
    // the click. If the tab has lost its controller by then, nothing happens.
    return [this, active, act] {
      if (!active) return;
      if (const auto controller = controllers_.value(active->tabId))
        startPageTask(act(*controller), "Running a menu command on the page");
    };
  };

  BrowserMenuInputs in;
  in.desktopSite = active && desktopSiteTabs_.contains(active->tabId);
  in.isBookmarked = active && bookmarks_->isBookmarked(active->url);
  in.hasWebPage = active && NavigationPolicy::webUri(active->url).has_value();
  in.isLoading = active && active->isLoading;
  in.bookmarkCount = static_cast<int>(bookmarks_->state().size());
  in.historyCount = static_cast<int>(container_.read(app::historyProvider)->state().size());
  in.readingListCount = static_cast<int>(container_.read(app::readingListProvider)->state().size());
  // Counts only downloads as private as the active tab. With three ordinary and two private items,
  // a private tab shows 2 and an ordinary one 3; without an active tab, isPrivate is false and the
  // count is 3 too.
  for (const DownloadItem& item : downloads_->state())
    in.downloadCount += item.isPrivate == isPrivate ? 1 : 0;
  // Going back is judged from the whole tab state, while going forward needs only the active tab's
  // own flag.
  in.canGoBack = offersBack(s);
  in.canGoForward = active && active->canGoForward;
  in.tabCount = static_cast<int>(s.tabs.size());
  in.signedIn = container_.read(services::guestManagerProvider)->isAuthenticated();
  in.showHints = BrowserMenuRow::hintFits(design::TextScale::factorFor(this));

  // Only dismisses the sheet; the subscriptions end when it reports that it has closed.
  in.onClose = [self] {
    if (self && self->menuSheet_) self->menuSheet_->dismiss();
  };
  in.onBack = closeThen([this, active] {
    if (active) startPageTask(goBack(*active), "Going back");
  });
  in.onForward = closeThen(onCaptured([](webview_windows::WebviewController& c) { return c.goForward(); }));
  in.onReload = closeThen(onCaptured([](webview_windows::WebviewController& c) { return c.reload(); }));
  in.onStop = closeThen(onCaptured([](webview_windows::WebviewController& c) { return c.stop(); }));
  in.onHome = closeThen([this] { goHome(); });
  in.onBookmarks = closeThen([this] { openPage(InternalPage::bookmarks); });
  in.onHistory = closeThen([this] { openPage(InternalPage::history); });
  in.onDownloads = closeThen([this] { openPage(InternalPage::downloads); });
  in.onReadingList = closeThen([this] { openPage(InternalPage::readingList); });
  in.onScreenshot = closeThen([this] { startPageTask(captureScreenshot(), "Taking a screenshot"); });
  in.onSaveAsPdf = closeThen([this] { startPageTask(saveAsPdf(), "Saving the page as PDF"); });
  in.onFindInPage = closeThen([this] { openFindBar(); });
  in.onTranslate =
      closeThen([this] { startPageTask(translateIntoChosenLanguage(), "Translating the page"); });
  in.onAskAssistant = closeThen([this] { handoffs_.assistant->openAi(); });
  in.onExtensions = closeThen([this] { openPage(InternalPage::extensions); });
  // Not wrapped in closeThen, so the menu stays open and can show the new state of the switch. For
  // that reason it checks self here.
  in.onToggleDesktopSite = [self] {
    if (self) startPageTask(toggleDesktopSiteThenRefresh(self), "Switching the desktop site");
  };
  // Settings is the one page here that is opened with something besides its name, the site data
  // commands.
  in.onSettings = closeThen([this] {
    startPageTask(navigateToPage({InternalPage::settings, siteDataCommands()}), "Opening settings");
  });
  in.onExit = closeThen([this] { confirmExit(); });
  in.onAccount = closeThen([this] { openPage(InternalPage::account); });
  in.onTabs = closeThen([this] { openTabSwitcher(); });
  in.onToggleBookmark = closeThen([this] { bookmarkCurrent(); });
  in.onAddToGroup = closeThen([this] { startPageTask(addCurrentTabToGroup(), "Adding the tab to a group"); });
  in.onSignIn = closeThen([this] {
    startPageTask(signIn(this, &container_, {env_.messenger, env_.views}), "Signing in");
  });
  in.onNewTab = closeThen([this] { newTabFromMenu(false); });
  in.onNewIncognitoTab = closeThen([this] { newTabFromMenu(true); });
  // hasWebPage is true only with an active tab, so these actions may read active without checking
  // it. For other pages the three callbacks stay unset.
  if (in.hasWebPage) {
    in.onShare =
        closeThen([this, active] { startPageTask(share(active->url, active->title), "Sharing the page"); });
    in.onOpenExternal = closeThen([this, active] {
      startPageTask(launchExternally(container_.read(platform::urlLauncherProvider), active->url),
                    "Opening the page in another app");
    });
    in.onDeveloperTools = closeThen([this] { handoffs_.menu->openDeveloperTools(); });
  }
  in.onPasswords = closeThen([this] { openPage(InternalPage::passwordVault); });
  // Left unset while a private tab is active.
  if (!isPrivate) in.onScheduledResearch = closeThen([this] { openPage(InternalPage::scheduledResearch); });
  in.onHelp = closeThen([this] { openPage(InternalPage::help); });
  in.onCustomizeWallpaper = closeThen([this] { HomePage::showWallpaperPicker(container_, window()); });
  return in;
}

// Static, with a guarded pointer, because the browser may go away while the command runs. The
// caller has checked self, and the task reaches its first line at once, so only the use after the
// wait needs a check.
QCoro::Task<void> VarnelBrowser::toggleDesktopSiteThenRefresh(QPointer<VarnelBrowser> self) {
  co_await self->toggleDesktopSite();
  // The switch shows the tab's state once the command is done, if the menu is still there.
  if (self) self->refreshMenu();
}

// Unlike the menu, the switcher is built anew for each opening. While a sheet is still recorded, a
// further call does nothing.
void VarnelBrowser::openTabSwitcher() {
  if (switcherSheet_) return;
  tabSwitcher_ = new TabSwitcherSheet(tabs_);
  auto* sheet = new design::BottomSheet(window(), tabSwitcher_, 0.9, TabSwitcherSheet::kMaxWidth);
  sheet->setObjectName(QStringLiteral("tab-switcher-sheet"));
  switcherSheet_ = sheet;
  const QPointer<VarnelBrowser> self(this);
  tabSwitcher_->setCallbacks({[sheet] { sheet->dismiss(); },
                              [self] {
                                if (self) self->handoffs_.assistant->openMobileAi();
                              }});
  connect(sheet, &design::SheetOverlay::closed, this, [this, sheet] {
    // Clears the pointer only if the recorded sheet is still this one, so a late signal cannot
    // wipe out a newer switcher. Deletion is deferred because the sheet is the sender of the
    // signal being handled.
    if (switcherSheet_ == sheet) tabSwitcher_ = nullptr;
    sheet->deleteLater();
  });
  sheet->open();
}

}  // namespace varnel::browser
