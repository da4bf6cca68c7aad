#pragma once

#include "engine/first_frame.h"
#include "engine/messenger.h"
#include "engine/view_registry.h"
#include "foundation/async/in_order_results.h"
#include "foundation/async/write_chain.h"
#include "foundation/json.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel/browser/back_cascade.h"
#include "varnel/browser/browser_links.h"
#include "varnel/browser/browser_state.h"
#include "varnel/browser/context_input_gate.h"
#include "varnel/browser/context_menu_items.h"
#include "varnel/browser/history_recorder.h"
#include "varnel/browser/omnibox_submit.h"
#include "varnel/browser/page/browser_handoffs.h"
#include "varnel/browser/page/engine_downloads.h"
#include "varnel/browser/page/page_capture.h"
#include "varnel/browser/page/private_session.h"
#include "varnel/browser/page/tab_page_area.h"
#include "varnel/browser/page/tab_script.h"
#include "varnel/browser/page_file_gate.h"
#include "varnel/browser/page_message.h"
#include "varnel/browser/page_translation.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/page_question_bar.h"
#include "varnel/browser/widgets/tab_web_view.h"
#include "varnel/devtools/console_message.h"
#include "varnel/devtools/network_event.h"
#include "varnel_core/privacy_settings.h"
#include "webview_windows/webview_controller.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QProgressBar;
class QVBoxLayout;

namespace varnel::app {
class AppLifecycle;
class BookmarkNotifier;
class DownloadLocationNotifier;
class PrivacySettingsNotifier;
class SearchEngineNotifier;
class TabAiNotifier;
class UiChromeNotifier;
struct UiChromeState;
}  // namespace varnel::app

namespace varnel::design {
class BottomSheet;
class MessageBar;
class PersistentMessage;
class SideSheet;
}  // namespace varnel::design

namespace varnel::storage {
class LocalStore;
}

namespace varnel::devtools {
class DevToolsWorkspace;
}

namespace varnel::security {
class PopupPermissions;
class SitePermissions;
}  // namespace varnel::security

namespace varnel::services {
class DownloadNotifier;
class SearchMeasurementService;
}  // namespace varnel::services

namespace varnel::browser {

class AdBlockService;
class AgentPageHost;
class AIPanelV2;
class AssistantPermissionHost;
struct AssistantPanelEnvironment;
class BrowserAgentRuntime;
class BrowserAgentTools;
class LocalFormAssistant;
class BookmarkBar;
class BrowserAssistant;
class BrowserAutomation;
class BrowserAutomationHost;
class BrowserMenu;
struct BrowserMenuInputs;
class BrowserToolHost;
class ContextMenuSheet;
class DownloadIndicator;
class ExtensionRunner;
class FindBar;
class PageQuestionSheet;
class PopupBlockedBar;
class StorageNotices;
class TabSwitcherSheet;
class TabWebView;
class TranslationBar;
class VarnelTabBar;
class VarnelToolbar;
class WindowCaptionBar;

// What the browser page needs of the engine around it.
struct BrowserPageEnvironment {
  engine::Messenger* messenger = nullptr;
  engine::ViewRegistry* views = nullptr;
  // The session is restored after the first frame; without a hook, on the next turn of the event loop.
  engine::FirstFrame* firstFrame = nullptr;
  app::WindowFrameController* frame = nullptr;
};

// The browser screen: tab strip or caption, toolbar, find bar and the page area with one live page per
// tab that has shown a web page. It restores the stored tabs after the first frame, then opens the launch
// address and the links later starts hand over, and only then tells the host it is ready.
// Its members are defined by concern: layout and keys here, the tabs' live pages in
// varnel_browser_tabs.cpp, submitting, going back and leaving in varnel_browser_navigation.cpp, find in
// varnel_browser_find.cpp, the assistant side panel in varnel_browser_assistant.cpp, the menu and tab
// switcher in varnel_browser_menu.cpp, bookmarks, groups and site data in varnel_browser_commands.cpp,
// capture in varnel_browser_capture.cpp and translation in varnel_browser_translation.cpp.
class VarnelBrowser : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kCompactBelow = 700;
  static constexpr int kWideFrom = 900;
  static inline const QString kOnlyWebLinks =
      QStringLiteral("Only HTTP and HTTPS links can open in a webpage tab.");

  VarnelBrowser(foundation::ProviderContainer& container, BrowserPageEnvironment environment,
                std::optional<QString> launchUrl, QWidget* parent = nullptr);
  ~VarnelBrowser() override;

  // Replaces the hand-offs to parts that live outside the page; without a menu, the page's own stays.
  void setHandoffs(BrowserHandoffs handoffs);
  const BrowserHandoffs& handoffs() const { return handoffs_; }
  // What closing the application does; the default stores the tabs and quits.
  void setExitHandler(std::function<void()> exit) { exit_ = std::move(exit); }

  // Submits omnibox text: an address loads in the active tab, words are searched, and text the user
  // chooses for (an address or a search, a path followed by words) goes to the address field to choose.
  QCoro::Task<void> submit(QString text);
  // Searches the text as it is, whatever it reads as: the web search the user chose for it.
  QCoro::Task<void> searchTyped(QString text);
  // Raises UserError "Enter a valid HTTP or HTTPS address." for an address the policy refuses, before
  // anything changed.
  QCoro::Task<void> navigateTo(BrowserTab tab, QString url, std::optional<QString> displayText = std::nullopt,
                               std::optional<QString> title = std::nullopt);
  void showHome(const BrowserTab& tab);
  // True when the request was used up.
  QCoro::Task<bool> goBack(BrowserTab tab);
  QCoro::Task<void> handleSystemBack();
  // The menu's "Exit": asks first while private tabs are open, then quits.
  void confirmExit();
  QCoro::Task<void> openExternalBrowserLink(QString url);
  void restoreClosedTab();
  QCoro::Task<void> navigateToPage(PageRequest request);

  // Opens a regular tab in front for research that runs with nobody watching, and gives its id. Until
  // endResearchTabs the tab's view goes to no address written as this machine or the user's own network,
  // typed, followed or redirected to (WebviewController::refuseLocalAddresses); without `url` it stays
  // on Home.
  QCoro::Task<QString> openResearchTab(QString url, QString title);
  // The research run ended: its tabs may go to any address again.
  void endResearchTabs();

  // Opens `url` in a new tab beside its opener, of the opener's privacy or private when asked; gives the
  // new tab's id, or nothing when the address is not one a tab opens.
  QCoro::Task<QString> openInNewTab(QString url, BrowserTab opener, bool background = false,
                                    bool isPrivate = false);
  // The tab's view keeps clicks from its page as it comes to the front: a page opened it.
  void holdClicksAsOpened(const QString& tabId);
  // A download the app starts for a tab: names the file, asks first for a type that can run code.
  QCoro::Task<void> handleDownloadRequest(BrowserTab tab, QString url,
                                          std::optional<QString> suggestedFileName = std::nullopt);
  // Asks the user about a page's permission request; true when it was allowed and recorded.
  QCoro::Task<bool> requestSitePermission(QString url, QString name, QString tabId);
  // Lets the tab's site open pop-ups: saved for good (regular tabs) or for this visit.
  QCoro::Task<void> allowPopups(BrowserTab tab, bool remember);
  int blockedPopups(const QString& tabId) const { return blockedPopupCounts_.value(tabId); }

  void openFindBar();
  void closeFindBar();
  QCoro::Task<void> runFind(bool forward);

  // A two-second message at the bottom of the page; later ones wait their turn.
  void showSnack(const QString& text);
  // Why the browser opens nothing for what a start of the program gave it (foundation::readStartArguments),
  // in the page's lasting message: it stays until the user closes it or goes on, opening an address or a
  // search from the field or from a later start, or another message replaces it.
  void tellOfStart(const QString& sentence);
  // The user opened an address or a search: the start's sentence, if it still shows, goes.
  void wentOnFromStart();

  // Opens or closes the developer tools dock below or beside the page.
  void toggleDeveloperTools();

  // The site's permissions and protections for the active tab.
  void showPrivacyPanel();
  // The main menu, sliding in from the right; it follows the tabs, the library and the account while open.
  void openMenuSheet();
  // What the menu shows now, its actions bound to the active tab as it is now.
  BrowserMenuInputs menuInputs();
  // Every open tab as a card, in a sheet rising from the bottom.
  void openTabSwitcher();
  void goHome();
  // Adds a bookmark for the active tab's page, or removes every bookmark of its address.
  void bookmarkCurrent();
  QCoro::Task<void> addCurrentTabToGroup();
  // Hands the active tab's page to the translation service, after the user agreed to it.
  QCoro::Task<void> translatePage(QString targetLang = PageTranslation::kHindi);
  // The same into the language chosen in settings, as the menu and the translation bar do.
  QCoro::Task<void> translateIntoChosenLanguage();
  QCoro::Task<void> loadTabUrl(BrowserTab tab, QString url);
  void closeTranslationBar();
  QCoro::Task<void> saveAsPdf();
  QCoro::Task<void> captureScreenshot();
  QCoro::Task<void> share(QString text, QString subject);
  QCoro::Task<void> toggleDesktopSite();
  // What the settings page may do to the regular web profile, handed over as it opens.
  SiteDataCommands siteDataCommands();
  // Whether some regular tab has a live web view.
  bool hasRegularEngine() const;
  QCoro::Task<void> clearRegularEngineData(bool cache, bool cookies);
  QCoro::Task<void> revokeSitePermission(security::SitePermissionGrant grant);
  // Runs a script in the tab's page, in the isolated world of the app's scripts, and gives its value
  // as one layer of JSON text, "Error: " and why on a failure, or nothing when the tab has no web view.
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) const;

  // The Olvek search results page for `query`, over the browser.
  void openOlvekSearch(const QString& query);
  BrowserAssistant& assistant() const { return *assistant_; }
  // What an assistant panel of this browser opens for sign-in and the privacy policy.
  AssistantPanelEnvironment assistantPanelEnvironment();
  // Starts a browsing-agent task on the active tab; a refusal shows its sentence.
  // `asTyped`: the user chose to send the text as typed after the browser held it.
  void startAgentTask(const QString& text, const QString& conversationTabId, bool asTyped = false);
  BrowserAgentRuntime& agentRuntime() const { return *agentRuntime_; }
  std::optional<QString> agentTaskTabId() const;
  // The agent's browser tools, acting in this page's tabs.
  BrowserAgentTools& agentTools() const { return *agentTools_; }
  // Fills web forms with reviewed values, for typed requests and the agent's form tools.
  LocalFormAssistant& formAssistant() const { return *formAssistant_; }
  // The automation runners over the app's automation store.
  BrowserAutomation& automation() const { return *automation_; }
  // Opens a due reminder's page in a new regular tab, or the saved reminders when it names no page.
  void openReminder(const std::optional<QString>& url);

  bool sessionRestored() const { return sessionRestored_; }
  bool findBarOpen() const { return findBarOpen_; }
  std::optional<bool> findFound() const { return findFound_; }
  const BrowserState& pageState() const { return state_; }
  const HistoryRecorder& historyRecorder() const { return history_; }
  QString addressText() const { return addressText_; }
  std::shared_ptr<webview_windows::WebviewController> controllerFor(const QString& tabId) const {
    return controllers_.value(tabId);
  }
  TabWebView* viewFor(const QString& tabId) const { return pageArea_->view(tabId); }
  QWidget* currentPage() const { return pageArea_->current(); }
  VarnelToolbar* toolbar() const { return toolbar_; }
  VarnelTabBar* tabStrip() const { return tabStrip_; }
  WindowCaptionBar* captionBar() const { return caption_; }
  FindBar* findBar() const { return findBar_; }
  DownloadIndicator* downloadIndicator() const { return downloadIndicator_; }
  QWidget* sidePanel() const { return sidePanel_; }
  AIPanelV2* assistantPanel() const { return aiPanel_; }
  devtools::DevToolsWorkspace* devTools() const { return devTools_; }
  design::MessageBar* messages() const { return messages_; }
  design::PersistentMessage* pageMessage() const { return pageMessage_; }
  PopupBlockedBar* popupBar() const { return popupBar_; }
  PageQuestionBar* questionBar() const { return questionBar_; }
  BookmarkBar* bookmarkBar() const { return bookmarkBar_; }
  // The open context menu, if any.
  ContextMenuSheet* contextMenu() const;
  BrowserMenu* menu() const { return menu_; }
  TabSwitcherSheet* tabSwitcher() const { return tabSwitcher_; }
  TranslationBar* translationBar() const { return translationBar_; }
  bool desktopSite(const QString& tabId) const { return desktopSiteTabs_.contains(tabId); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class BrowserToolHost;

  static QCoro::Task<void> restoreSession(QPointer<VarnelBrowser> self);
  static QCoro::Task<void> openLink(QPointer<VarnelBrowser> self, QString url);

  void buildChrome();
  void setUpAgent();
  void buildSidePanel(QHBoxLayout* row);
  // Makes, updates or drops the side panel's assistant; dropping it drops its draft.
  void updateAssistantPanel(bool shown);
  void buildDevTools();
  void updateDevTools(const std::optional<BrowserTab>& active, const app::UiChromeState& chrome);
  // The view of the tab reported a new document.
  void followViewDocument(const QString& tabId);
  // The active tab's script run, for the developer tools; nothing without an active tab.
  QCoro::Task<std::optional<QString>> evaluateJs(QString script, ScriptWorld world) const;
  void installShortcuts();
  void refreshMenu();
  void watchWhileMenuOpen();
  // Closes the menu, then runs the action at once.
  void dismissMenuThen(const std::function<void()>& action);
  void openPage(InternalPage page);
  void newTabFromMenu(bool isPrivate);
  static QCoro::Task<void> toggleDesktopSiteThenRefresh(QPointer<VarnelBrowser> self);
  // The regular tab whose live view clears the regular profile's data, if any.
  std::shared_ptr<webview_windows::WebviewController> regularController() const;
  void updateTranslationBar(const std::optional<BrowserTab>& active);
  // The download list, the download location and the page's liveness, for the capture commands.
  PageCapture::Services captureServices();
  void onTabsChanged(const TabManagerState& tabs);
  void rebuild();
  void buildBrowserContent(const TabManagerState& tabs);
  TabWebViewConfig viewConfig(const BrowserTab& tab);
  void showHomePage(const BrowserTab& tab);
  void submitAddress(const QString& text);
  void searchFromField(const QString& text);
  void holdInField(const QString& text);
  QCoro::Task<void> runSearch(BrowserTab active, NavigationRequest request, SearchEngine engine);
  // Every load the browser starts for a tab's view passes here (WebviewController::setLoadGate): typed,
  // searched, reloaded, restored, reopened or opened in a new tab. An address on the port of a cloud on
  // this machine loads only while the user's own program holds that port; else the user is told and
  // nothing is sent.
  bool admitsTabLoad(const QString& url);
  void leaveAddressField();
  QString activeTabId() const;
  void scheduleSearchRedirect(const BrowserTab& tab);
  void disposeView(const QString& tabId);
  void setAddressText(const QString& text);

  // The view handlers take their tab by value: the callback that calls them is replaced while they run,
  // as each tab update rebuilds the page.
  void onViewUrl(BrowserTab built, QString url);
  void onViewTitle(BrowserTab built, QString title);
  void onViewLoading(QString tabId, bool loading);
  void onViewHistory(QString tabId, bool canGoBack, bool canGoForward);
  void onBrowserEvent(QString tabId, nlohmann::ordered_json event);
  // A download the tab's own navigation turned into leaves the tab showing what its view shows.
  void onEngineDownloadStarted(const QString& tabId, const QString& downloadUrl,
                               const webview_windows::WebviewController* reporter);
  // `whileAsked`: the download waits for a question, so only a tab that shows a page stops naming the file.
  void settleTabAfterDownload(const QString& tabId, const QString& downloadUrl, bool whileAsked);
  // While the agent runs, every view holds its downloads until the agent's runtime has asked about the
  // ones of the task's tab; a refused one leaves its tab as a started one does. Once the task ended, its
  // tab goes on holding them until the user acts in it or navigates it.
  void askBeforeDownloads(bool agentRunning);
  // The user pressed a key or button in the tab's page or sent the tab elsewhere.
  void userActedIn(const QString& tabId);
  // The tab goes on holding its downloads after the agent's task (BrowserTab::holdsDownloads).
  bool heldForTheUser(const QString& tabId) const;
  bool holdsDownloads(const QString& tabId) const;
  void sendDownloadHolds();
  QCoro::Task<bool> answerDownloadQuestion(QString tabId, QString url, QString fileName, QString mimeType);
  static QCoro::Task<void> closeFileTab(QPointer<VarnelBrowser> self, QString tabId, bool releaseField);
  // The field offered the address of a tab that turned out a file: it lets go, and the focus goes where
  // it goes at start over the tab now in front.
  void releaseFileAddress();

  // What a tab's page posts over the bridge: a context report or a file to save. A long message (a file
  // is megabytes of base64) is read on a worker thread; messages are handled in the order they came.
  void onWebMessage(BrowserTab tab, const foundation::Json& message);
  void handlePageMessage(const BrowserTab& tab, PageMessage::Content content);
  void showContextMenu(const BrowserTab& tab, const ContextReport& report);
  ContextMenuActions contextMenuActions(const BrowserTab& tab);
  void openLinkHere(const BrowserTab& tab, const QString& url);
  void searchWeb(const BrowserTab& tab, const QString& text);
  void share(const QString& text, const std::optional<QString>& subject);
  QCoro::Task<void> copyImage(QString tabId, QString url);
  void showPageInfo(const BrowserTab& tab);
  // Shows `text` at once, in place of any message on screen or waiting.
  void replaceSnack(const QString& text);
  void withController(const QString& tabId,
                      const std::function<QCoro::Task<>(webview_windows::WebviewController&)>& action);
  QCoro::Task<void> handleNewWindow(nlohmann::ordered_json request, BrowserTab tab);
  // A pop-up the browser let through, for the tab that opened it as listed now; or why it opens nothing,
  // a sentence to show or none when it goes quietly.
  struct PopupAdmission {
    std::optional<BrowserTab> opener;
    QString refusal;
  };
  // Whether a pop-up of `tab` to `url` may open: a destination the navigation policy allows, no
  // advertising redirect, and its tab still open.
  QCoro::Task<PopupAdmission> admitPopup(QString url, BrowserTab tab);
  // The pop-up blocked last in a tab, the page of the tab that opened it, and the number of that page's
  // document, when the view told it.
  struct BlockedPopup {
    QString url;
    QString pageUrl;
    std::optional<qint64> document;
  };
  void recordBlockedPopup(const QString& tabId, const BlockedPopup& popup);
  // The tab now shows `url`: the blocked pop-up bar goes once the tab has left the site whose pop-up it
  // tells of.
  void forgetPopupsOfLeftSite(const QString& tabId, const QString& url);
  // The tab's view shows the document numbered `document`: the bar of a pop-up blocked in an earlier
  // document goes, as a page the tab went on from opens nothing in the next one's name.
  void followDocument(const QString& tabId, qint64 document);
  // The bar of the tab goes, with the question whether to allow its site's pop-ups always.
  void forgetBlockedPopups(const QString& tabId);
  // "Always show": the site's pop-ups are allowed for good only once the user confirms it in a question of
  // its own, and only while the tab still shows the page whose pop-up the bar tells of.
  QCoro::Task<void> confirmPopupsAlways(BrowserTab tab);
  // The tab's view now shows `url`: its page may open windows without the user's act, as far as its
  // engine goes, only where the user allowed pop-ups; elsewhere window.open gives the page null.
  QCoro::Task<void> tellViewOfPopupPermission(QString tabId, QString url);
  // Once pop-ups are allowed, the one blocked last opens, where the page that opened it is still shown.
  QCoro::Task<void> openAllowedPopup(BrowserTab tab, std::optional<BlockedPopup> blocked);
  PopupBlockedBar* buildPopupBar();
  void updatePopupBar(const std::optional<BrowserTab>& active);
  void updateQuestionBar(const std::optional<BrowserTab>& active);
  // The page in the tab asks, or its question is answered or gone.
  void questionAsked(const QString& tabId, const QString& url);
  void questionEnded(const QString& tabId);
  void updateBookmarkBar(const std::optional<BrowserTab>& active);
  QCoro::Task<void> handleBlobDownload(PageFile file, BrowserTab tab);
  // Asks whether the page of `origin` in the tab may go on downloading files on its own; only the
  // tab in front may ask.
  QCoro::Task<bool> allowAutomaticDownloads(QString origin, QString tabId);
  // A download of the engine's whose file can run code is kept only once the user chose "Download" on the
  // warning the browser's own downloads give; the warnings come one at a time, in the order the files came.
  void askAboutRunnableDownload(const QString& downloadId, const QString& url, const QString& fileName);
  static QCoro::Task<void> confirmRunnableDownload(QPointer<VarnelBrowser> self, QString downloadId,
                                                   QString url, QString fileName);
  void showDownloadedMessage(const QString& fileName);
  void onSitePermissionsChanged();

  void newTab();
  // Opens a blank tab and leaves the keys in its address field, as every browser does.
  void openBlankTab(const NewTab& tab, const char* what);
  void focusAddressField();
  void closeActiveTab();
  void closeTabAt(qsizetype index);
  void switchTab(const std::optional<QString>& tabId);
  void reloadActive(bool stopWhileLoading);
  void withActiveController(const std::function<QCoro::Task<>(webview_windows::WebviewController&)>& action);
  void toggleAssistant();
  void escape();
  void exitApp();
  void storeAtEnd();
  bool textInputFocused() const;
  // The keyboard focus goes to the active tab's page when it shows one, else to the browser page, so
  // that keys never go nowhere; reclaimFocus does so only while nothing in the active window has it.
  void focusContent();
  // The keys go back from Find to what had them in the tab before it opened, else to the page.
  void giveKeysBackFromFind();
  // Tab in the address field: the keys go to the page in front, past the bars, and the same for the page
  // part of F6. False when nothing there takes them.
  bool focusPage(Qt::FocusReason reason);
  // F6 (`step` 1) and Shift+F6 (-1): the keys go to the window's next part in turn, the toolbar's field, the
  // toolbar's buttons, each bar on screen, the assistant's panel while it is open, the page, round again.
  void cycleParts(int step);
  void reclaimFocus();
  void focusLoadedPage(const QString& tabId);
  // Once the first screen is up, the keys go where it asks for them: the home page's search box, or the
  // page itself. A place the user already chose inside the page keeps them.
  void focusAtStart();

  foundation::ProviderContainer& container_;
  BrowserPageEnvironment env_;
  std::optional<QString> launchUrl_;
  TabManagerPtr tabs_;
  std::shared_ptr<app::PrivacySettingsNotifier> privacy_;
  std::shared_ptr<app::SearchEngineNotifier> searchEngine_;
  std::shared_ptr<app::UiChromeNotifier> uiChrome_;
  std::shared_ptr<app::BookmarkNotifier> bookmarks_;
  std::shared_ptr<storage::LocalStore> store_;
  std::shared_ptr<security::SitePermissions> sitePermissions_;
  std::shared_ptr<security::PopupPermissions> popupPermissions_;
  std::shared_ptr<AdBlockService> adBlock_;
  std::shared_ptr<services::DownloadNotifier> downloads_;
  std::shared_ptr<app::DownloadLocationNotifier> downloadLocation_;
  std::shared_ptr<app::TabAiNotifier> tabAi_;
  std::shared_ptr<app::AppLifecycle> lifecycle_;
  std::shared_ptr<services::SearchMeasurementService> measurement_;
  BrowserHandoffs handoffs_;
  std::shared_ptr<BrowserAssistant> assistant_;
  std::unique_ptr<AgentPageHost> agentHost_;
  // The page is being torn down: the runtime going with it answers its open questions no, and what
  // waited for an answer must leave the tabs as they are stored.
  bool ending_ = false;
  std::unique_ptr<BrowserAgentRuntime> agentRuntime_;
  PrivacySettings lastAgentPrivacy_;
  std::unique_ptr<BrowserToolHost> toolHost_;
  std::unique_ptr<BrowserAgentTools> agentTools_;
  std::unique_ptr<LocalFormAssistant> formAssistant_;
  std::function<void()> exit_;

  BrowserState state_;
  HistoryRecorder history_;
  std::unique_ptr<ExtensionRunner> extensions_;
  QHash<QString, std::shared_ptr<webview_windows::WebviewController>> controllers_;
  bool agentHoldsDownloads_ = false;
  // The tabs of the running research (openResearchTab).
  QSet<QString> researchTabs_;
  // Tabs a page opened whose view is still to be made (holdClicksAsOpened).
  QSet<QString> pageOpenedTabs_;
  EngineDownloads engineDownloads_;
  foundation::async::WriteChain runnableDownloadWarnings_;
  PrivateSession privateSession_;
  QSet<QString> pendingRedirects_;
  // What each tab's view last reported showing; none before it reported an address.
  struct ViewPage {
    QString url;
    QString title;
    // The address it reported before `url`.
    QString before;
    // How many addresses and new documents it reported: a new document may come at the address before it
    // (a form's answer, a reload).
    int arrivals = 0;
    // The number of the latest document it told of; later documents have larger numbers.
    std::optional<qint64> document = std::nullopt;
  };
  QHash<QString, ViewPage> viewPages_;
  // The tab names the page its view shows, not loading: after a navigation that did not happen.
  void showViewPage(const QString& tabId, const ViewPage& shown);
  // The tabs whose view began on a page reached from Home: Back from its first page goes Home again.
  QSet<QString> leftHome_;
  BackCascade::Target backTarget(const BrowserTab& tab, const TabManagerState& tabs) const;
  // Whether Back does something in the active tab.
  bool offersBack(const TabManagerState& tabs) const;
  ContextInputGate contextGate_;
  PageFileGate pageFileGate_;
  QHash<QString, int> blockedPopupCounts_;
  QHash<QString, BlockedPopup> lastBlockedPopups_;
  QSet<QString> collapsedPopupBanners_;
  // The question whether to allow a site's pop-ups always, while it is up over its tab's page.
  QPointer<PageQuestionSheet> popupsAlwaysQuestion_;
  // The pages' questions that wait for an answer, in the order they were asked.
  QList<WaitingQuestion> waitingQuestions_;
  bool pageFileDialogOpen_ = false;
  // One grant of every origin and permission pair granted now, to see which pairs went.
  QList<security::SitePermissionGrant> grantedPairs_;
  QPointer<design::BottomSheet> contextSheet_;
  QPointer<design::BottomSheet> pageInfoSheet_;
  TabManagerState lastTabs_;
  bool sessionRestored_ = false;
  bool storedAtEnd_ = false;
  bool findBarOpen_ = false;
  // What had the keys when Find opened: the page, or a page's question or error panel over it.
  QPointer<QWidget> keysBeforeFind_;
  std::optional<bool> findFound_;
  QString addressText_;
  // The tab whose page takes the focus once its load ends: the one an address was submitted in.
  std::optional<QString> focusOnLoad_;
  bool compact_ = false;
  bool wide_ = true;

  QVBoxLayout* column_ = nullptr;
  WindowCaptionBar* caption_ = nullptr;
  VarnelTabBar* tabStrip_ = nullptr;
  VarnelToolbar* toolbar_ = nullptr;
  PopupBlockedBar* popupBar_ = nullptr;
  PageQuestionBar* questionBar_ = nullptr;
  QProgressBar* loadingLine_ = nullptr;
  BookmarkBar* bookmarkBar_ = nullptr;
  FindBar* findBar_ = nullptr;
  DownloadIndicator* downloadIndicator_ = nullptr;
  TabPageArea* pageArea_ = nullptr;
  devtools::DevToolsWorkspace* devTools_ = nullptr;
  // The console lines and page loads the developer tools show; nothing records them yet.
  devtools::ConsoleMessages consoleMessages_;
  devtools::NetworkEvents networkEvents_;
  QWidget* sidePanel_ = nullptr;
  QHBoxLayout* panelRow_ = nullptr;
  AIPanelV2* aiPanel_ = nullptr;
  // Holds the docked panel and shows the agent's permission prompts over it.
  AssistantPermissionHost* panelHost_ = nullptr;
  design::MessageBar* messages_ = nullptr;
  design::PersistentMessage* pageMessage_ = nullptr;
  // The sentence tellOfStart last showed; empty once the user went on.
  QString startSentence_;

  BrowserMenu* menu_ = nullptr;
  QPointer<design::SideSheet> menuSheet_;
  std::vector<foundation::Subscription> menuSubscriptions_;
  TabSwitcherSheet* tabSwitcher_ = nullptr;
  QPointer<design::BottomSheet> switcherSheet_;
  TranslationBar* translationBar_ = nullptr;
  bool translationBarVisible_ = false;
  std::optional<QString> translationOriginalUrl_;
  std::optional<QString> translationTabId_;
  QSet<QString> privateTranslationTabs_;
  QSet<QString> desktopSiteTabs_;

  std::unique_ptr<StorageNotices> storageNotices_;
  std::unique_ptr<BrowserLinks> links_;
  std::shared_ptr<BrowserAutomationHost> automationHost_;
  std::unique_ptr<BrowserAutomation> automation_;
  std::vector<foundation::Subscription> subscriptions_;
  struct ReadPageMessage {
    BrowserTab tab;
    PageMessage::Content content;
  };
  // Last, so that it goes first: nothing read after the page is gone is handled.
  foundation::async::InOrderResults<ReadPageMessage> pageMessages_{
      [this](ReadPageMessage read) { handlePageMessage(read.tab, std::move(read.content)); },
      QStringLiteral("Reading a page's message")};
};

}  // namespace varnel::browser
