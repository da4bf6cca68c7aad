#include "varnel/browser/page/varnel_browser.h"

#include "foundation/errors.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/ad_block_service.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/extension_runner.h"
#include "varnel/browser/home/home_page.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/tab_after_download.h"
#include "varnel/browser/page_bridge_script.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel/security/popup_permissions.h"
#include "varnel/security/site_permissions.h"
#include "varnel/services/download_notifier.h"

#include <QApplication>
#include <QDebug>

#include <algorithm>
#include <utility>

namespace varnel::browser {

namespace {

// A view starts once ad blocking is set up; the service's readiness never fails.
QCoro::Task<> waitForAdBlock(std::shared_ptr<AdBlockService> adBlock) { co_await adBlock->ready(); }

// The folder the engine saves a tab's downloads into. A view still starts when there is none to be
// had: the engine then keeps its own default.
QCoro::Task<QString> resolveDownloadFolder(std::shared_ptr<app::DownloadLocationNotifier> location,
                                           bool isPrivate) {
  try {
    co_return co_await services::DownloadManager::resolveDirectory(location->state(), isPrivate);
  } catch (const std::exception& error) {
    qWarning().noquote() << "No download folder for a tab:"
                         << services::DownloadManager::describeError(error);
    co_return QString();
  }
}

QCoro::Task<void> runInExtensionWorld(std::shared_ptr<webview_windows::WebviewController> controller,
                                      QString script, int world) {
  co_await controller->executeScriptInExtensionWorld(std::move(script), world);
}

static_assert(ExtensionRunner::kWorldsPerPage <= webview_windows::WebviewController::kExtensionWorlds);

ExtensionRunner::Page extensionPage(std::shared_ptr<webview_windows::WebviewController> controller) {
  if (!controller) return {};
  return {[controller](QString script) { return controller->executeScript(std::move(script)); },
          [controller](QString script, int world) {
            return runInExtensionWorld(controller, std::move(script), world);
          }};
}

bool hasPrivateTab(const TabManagerState& tabs) {
  return std::any_of(tabs.tabs.begin(), tabs.tabs.end(), [](const BrowserTab& tab) { return tab.isPrivate; });
}

}  // namespace

void VarnelBrowser::onTabsChanged(const TabManagerState& tabs) {
  const TabManagerState previous = std::exchange(lastTabs_, tabs);
  // What the field held was typed for the tab that was active: the edit ends, the field shows the address
  // of the tab the user comes to, and that tab's page takes the keys.
  const bool editLeft = previous.activeTabId != tabs.activeTabId && toolbar_ && toolbar_->field()->hasFocus();
  if (editLeft) toolbar_->field()->clearFocus();
  agentRuntime_->tabsChanged(tabs);
  QList<QString> closed;
  for (const BrowserTab& tab : previous.tabs) {
    if (tabs.indexOf(tab.tabId) >= 0) continue;
    closed.append(tab.tabId);
    if (controllers_.contains(tab.tabId)) {
      disposeView(tab.tabId);
      sitePermissions_->closeTab(tab.tabId);
    } else {
      state_.forget(tab.tabId);
      history_.forget(tab.tabId);
    }
  }
  if (!closed.isEmpty()) tabAi_->removeClosed(closed);
  // The private session lasts as long as its tabs, and its downloads end with it.
  privateSession_.update(hasPrivateTab(tabs));
  if (hasPrivateTab(previous) && !hasPrivateTab(tabs)) {
    startPageTask(downloads_->clearPrivateHistory(), "Ending the private downloads");
  }
  // The tabs a restore sets, and the one it may add, are shown with the launch address applied once
  // the restore is over: drawing them on the way would compose a whole window the user never needed to
  // see while the first page waits for the UI thread.
  if (sessionRestored_) rebuild();
  if (editLeft) focusContent();
}

void VarnelBrowser::disposeView(const QString& tabId) {
  state_.forget(tabId);
  popupPermissions_->closeTab(tabId);
  history_.forget(tabId);
  extensions_->forget(tabId);
  controllers_.remove(tabId);
  pageOpenedTabs_.remove(tabId);
  viewPages_.remove(tabId);
  leftHome_.remove(tabId);
  pendingRedirects_.remove(tabId);
  blockedPopupCounts_.remove(tabId);
  lastBlockedPopups_.remove(tabId);
  collapsedPopupBanners_.remove(tabId);
  // Its question goes with the view; the page around redraws once the tab is gone.
  waitingQuestions_.removeIf([&tabId](const WaitingQuestion& question) { return question.tabId == tabId; });
  contextGate_.forget(tabId);
  pageFileGate_.forget(tabId);
  pageArea_->releaseView(tabId);
}

void VarnelBrowser::buildBrowserContent(const TabManagerState& s) {
  // A tab becomes live once it is shown as the active tab: before the restore is over nothing is shown,
  // so a restored front tab that the launch address replaces never starts its page.
  if (sessionRestored_) state_.updateLiveTabs(s);
  const std::optional<BrowserTab> active = s.activeTab();
  // Live tabs keep their view while other tabs are shown; the active tab gets one whenever its address
  // is for a web view. A tab at home or on the search redirect holds no view.
  QList<BrowserTab> live;
  for (const BrowserTab& tab : s.tabs) {
    const bool isActive = active && active->tabId == tab.tabId;
    if (!sessionRestored_ || (!state_.isLive(tab.tabId) && !isActive)) continue;
    if (BrowserState::isHome(tab.url) || BrowserState::isSearchRedirect(tab.url)) continue;
    live.append(tab);
  }
  pageArea_->keepViews(live, [this](const BrowserTab& tab) { return viewConfig(tab); });

  if (!sessionRestored_ || !active) {
    pageArea_->showProgress();
  } else if (BrowserState::isHome(active->url)) {
    showHomePage(*active);
  } else if (BrowserState::isSearchRedirect(active->url)) {
    scheduleSearchRedirect(*active);
    pageArea_->showEmpty();
  } else {
    pageArea_->showView(active->tabId);
  }
}

void VarnelBrowser::showHomePage(const BrowserTab& tab) {
  pageArea_->showHome([this, isPrivate = tab.isPrivate](QWidget* parent) {
    HomePageCallbacks callbacks;
    callbacks.onSubmit = [this](const QString& text) { submitAddress(text); };
    callbacks.onOpenUrl = [this](const QString& url) { submitAddress(url); };
    callbacks.onSearch = [this](const QString& text) { searchFromField(text); };
    callbacks.onAskAi = [this](const QString& text) {
      handoffs_.assistant->openAi();
      if (!text.trimmed().isEmpty()) handoffs_.assistant->askAi(text, activeTabId());
    };
    callbacks.onStartAgentTask = [this](const QString& prompt) {
      handoffs_.agent->startBrowserAgent(prompt, activeTabId());
    };
    callbacks.onShowMessage = [this](const QString& text) { showSnack(text); };
    return new HomePage(container_, std::move(callbacks), isPrivate, parent);
  });
}

QString VarnelBrowser::activeTabId() const {
  const auto active = tabs_->state().activeTab();
  return active ? active->tabId : QString();
}

TabWebViewConfig VarnelBrowser::viewConfig(const BrowserTab& tab) {
  const QPointer<VarnelBrowser> self(this);
  const QString id = tab.tabId;
  TabWebViewConfig config;
  config.initialUrl = tab.url;
  config.isPrivate = tab.isPrivate;
  if (tab.isPrivate) config.privateProfileName = privateSession_.profileName();
  config.onCreated = [self, id, isPrivate = tab.isPrivate](
                         std::shared_ptr<webview_windows::WebviewController> controller) {
    if (!self) return;
    self->engineDownloads_.follow(id, isPrivate, controller);
    // Before the view's first load: no download of its pages is kept before the browser judged it.
    startPageTask(controller->askBeforeKeeping(true), "Judging a new view's downloads before keeping them");
    if (self->holdsDownloads(id)) {
      startPageTask(controller->askBeforeDownloads(true), "Holding a new view's downloads for the agent");
    }
    // Before the view's first load, which comes right after this.
    if (self->researchTabs_.contains(id)) {
      startPageTask(controller->refuseLocalAddresses(true), "Keeping a research tab on the public web");
    }
    if (self->pageOpenedTabs_.remove(id)) {
      startPageTask(controller->holdClicksAsOpened(), "Holding clicks in a tab a page opened");
    }
    controller->setLoadGate([self](const QString& url) { return self && self->admitsTabLoad(url); });
    self->controllers_.insert(id, std::move(controller));
  };
  config.onUrlChanged = [self, tab](const QString& url) {
    if (!self) return;
    if (!url.isEmpty()) {
      ViewPage& shown = self->viewPages_[tab.tabId];
      shown.before = std::exchange(shown.url, url);
      ++shown.arrivals;
    }
    // The new address may give the view a new configuration, and this function with it: what follows
    // uses copies.
    const QPointer<VarnelBrowser> browser = self;
    const QString id = tab.tabId;
    browser->onViewUrl(tab, url);
    if (browser) browser->followViewDocument(id);
  };
  config.onTitleChanged = [self, tab](const QString& title) {
    if (!self) return;
    self->viewPages_[tab.tabId].title = title;
    self->onViewTitle(tab, title);
  };
  config.onLoadingChanged = [self, id](bool loading) {
    if (self) self->onViewLoading(id, loading);
  };
  config.onHistoryChanged = [self, id](bool canGoBack, bool canGoForward) {
    if (self) self->onViewHistory(id, canGoBack, canGoForward);
  };
  config.onLoadError = [self, id](const QString&) {
    if (self) self->history_.loadFailed(id);
  };
  config.documentStartScript = PageBridgeScript::source();
  config.onWebMessage = [self, tab](const nlohmann::ordered_json& message) {
    if (self) self->onWebMessage(tab, message);
  };
  config.onBrowserEvent = [self, tab](const nlohmann::ordered_json& event) {
    if (!self || !event.is_object()) return;
    const std::string kind = event.value("kind", "");
    // Downloads are followed from the view's creation on, past the tab (EngineDownloads).
    if (kind == "download") return;
    if (kind == "popup") {
      startPageTask(self->handleNewWindow(event, tab), "Handling a pop-up");
    } else if (kind == "pageKept") {
      // The page declined to be left: the tab is as it was, on the page its view still shows.
      const ViewPage shown = self->viewPages_.value(tab.tabId);
      if (!shown.url.isEmpty()) self->showViewPage(tab.tabId, shown);
    } else if (kind == "newDocument") {
      ++self->viewPages_[tab.tabId].arrivals;
      const auto document = event.find("document");
      if (document != event.end() && document->is_number_integer())
        self->followDocument(tab.tabId, document->get<qint64>());
      self->followViewDocument(tab.tabId);
    } else if (kind == "pageAsks") {
      // Every tab's loads wait for the answer: the tab in front tells of it, whichever tab that is, but
      // neither the tab nor the keys move to the question, which would catch what the user types.
      if (self->tabs_->state().indexOf(tab.tabId) >= 0)
        self->questionAsked(tab.tabId, QString::fromStdString(event.value("url", "")));
    } else if (kind == "pageAnswered") {
      self->questionEnded(tab.tabId);
    } else if (kind == "contextInput") {
      self->contextGate_.noteInput(tab.tabId, ContextInputGate::Clock::now());
    } else if (kind == "userInput") {
      self->userActedIn(tab.tabId);
      const TabManagerState tabs = self->tabs_->state();
      const qsizetype at = tabs.indexOf(tab.tabId);
      if (at >= 0) self->pageFileGate_.noteInput(tab.tabId, tabs.tabs.at(at).url);
    } else {
      self->onBrowserEvent(tab.tabId, event);
    }
  };
  config.resolveDownloadDirectory = [location = downloadLocation_, isPrivate = tab.isPrivate] {
    return resolveDownloadFolder(location, isPrivate);
  };
  config.onPermissionRequested = [self, id](QString url, webview_windows::WebviewPermissionKind kind,
                                            bool userInitiated) -> QCoro::Task<bool> {
    if (!self) co_return false;
    if (kind == webview_windows::WebviewPermissionKind::multipleAutomaticDownloads) {
      co_return co_await self->allowAutomaticDownloads(std::move(url), id);
    }
    if (!userInitiated) co_return false;
    co_return co_await self->requestSitePermission(std::move(url), webview_windows::permissionKindName(kind),
                                                   id);
  };
  config.onDownloadRequested = [self, id](QString url, QString fileName, QString type) -> QCoro::Task<bool> {
    if (!self) co_return false;
    co_return co_await self->answerDownloadQuestion(id, std::move(url), std::move(fileName), std::move(type));
  };
  config.adBlockReady = [adBlock = adBlock_] { return waitForAdBlock(adBlock); };
  return config;
}

void VarnelBrowser::onViewUrl(BrowserTab built, QString url) {
  if (state_.tabsAtHome().contains(built.tabId) || url.isEmpty()) return;
  forgetPopupsOfLeftSite(built.tabId, url);
  startPageTask(tellViewOfPopupPermission(built.tabId, url), "Telling a view where pop-ups are allowed");
  if (url == built.url) return;
  TabUpdate update;
  update.url = url;
  if (tabs_->state().activeTabId == built.tabId) addressText_ = url;
  tabs_->updateTab(built.tabId, update);
}

void VarnelBrowser::onViewTitle(BrowserTab built, QString title) {
  if (state_.tabsAtHome().contains(built.tabId) || title.isEmpty() || title == built.title) return;
  // The page the title belongs to is the one the view reported last, not the one it was built for.
  const QString shown = viewPages_.value(built.tabId).url;
  TabUpdate update;
  update.title = UrlCleaner::historyTitle(title, shown.isEmpty() ? built.url : shown);
  tabs_->updateTab(built.tabId, update);
}

void VarnelBrowser::onViewLoading(QString tabId, bool loading) {
  if (state_.tabsAtHome().contains(tabId)) return;
  if (loading) history_.loadStarted(tabId);
  if (loading) extensions_->loadStarted(tabId);
  TabUpdate update;
  update.isLoading = loading;
  tabs_->updateTab(tabId, update);
  if (loading) return;
  focusLoadedPage(tabId);
  startPageTask(tabs_->persist(), "Storing the tabs after a load");
  const TabManagerState& s = tabs_->state();
  const qsizetype at = s.indexOf(tabId);
  if (at < 0) return;
  const BrowserTab& tab = s.tabs.at(at);
  history_.schedule(tabId, tab.url, tab.title);
  extensions_->loadFinished(tabId, tab.url, tab.isPrivate, extensionPage(controllers_.value(tabId)));
}

void VarnelBrowser::onViewHistory(QString tabId, bool canGoBack, bool canGoForward) {
  if (state_.tabsAtHome().contains(tabId)) return;
  TabUpdate update;
  update.canGoBack = canGoBack;
  update.canGoForward = canGoForward;
  tabs_->updateTab(tabId, update);
}

void VarnelBrowser::onBrowserEvent(QString tabId, nlohmann::ordered_json event) {
  if (!event.is_object()) return;
  const auto kind = event.find("kind");
  if (kind == event.end() || !kind->is_string() || kind->get<std::string>() != "navigationBlocked") return;
  TabUpdate update;
  update.isLoading = false;
  tabs_->updateTab(tabId, update);
  const auto reason = event.find("reason");
  const bool hasReason = reason != event.end() && reason->is_string() && !reason->get<std::string>().empty();
  showSnack(hasReason ? QString::fromStdString(reason->get<std::string>())
                      : QStringLiteral("Navigation blocked"));
}

void VarnelBrowser::onEngineDownloadStarted(const QString& tabId, const QString& downloadUrl,
                                            const webview_windows::WebviewController* reporter) {
  const auto controller = controllers_.value(tabId);
  if (controller && controller.get() == reporter) settleTabAfterDownload(tabId, downloadUrl, false);
}

void VarnelBrowser::showViewPage(const QString& tabId, const ViewPage& shown) {
  TabUpdate update;
  update.url = shown.url;
  if (!shown.title.isEmpty()) update.title = UrlCleaner::historyTitle(shown.title, shown.url);
  update.isLoading = false;
  if (tabs_->state().activeTabId == tabId) addressText_ = shown.url;
  tabs_->updateTab(tabId, update);
}

void VarnelBrowser::settleTabAfterDownload(const QString& tabId, const QString& downloadUrl,
                                           bool whileAsked) {
  const qsizetype at = tabs_->state().indexOf(tabId);
  if (at < 0 || state_.tabsAtHome().contains(tabId)) return;
  const BrowserTab tab = tabs_->state().tabs.at(at);
  ViewPage shown = viewPages_.value(tabId);
  // The engine names the address it is going to before it knows it is a file: that is no page shown.
  if (shown.url == downloadUrl) shown = ViewPage{shown.before, shown.title, {}};
  const std::optional<QString> viewUrl = shown.url.isEmpty() ? std::nullopt : std::optional(shown.url);
  // As at start-up: the keys are in the tab's page, which may be hidden now, or the field holds the file's
  // address, selected, and the user has typed nothing yet.
  QWidget* focused = QApplication::focusWidget();
  const TabWebView* view = pageArea_->view(tabId);
  const bool fieldHoldsFile = tabs_->state().activeTabId == tabId &&
                              ((focused && view && view->isAncestorOf(focused)) ||
                               (toolbar_->field()->hasFocus() && toolbar_->field()->text() == tab.url));
  const TabAfterDownload after = tabAfterDownload(tab.url, viewUrl, leftHome_.contains(tabId));
  // A tab that would go Home or close keeps its view, which holds the download, until the answer; it is
  // stored as if it had gone already, so that a restart never opens the file's address again.
  if (whileAsked && after != TabAfterDownload::showViewPage) {
    if (after != TabAfterDownload::keep) tabs_->keepOutOfStore(tabId, true);
    return;
  }
  switch (after) {
    case TabAfterDownload::keep:
      return;
    case TabAfterDownload::showViewPage:
      showViewPage(tabId, shown);
      break;
    case TabAfterDownload::goHome:
      showHome(tab);
      break;
    case TabAfterDownload::close:
      startPageTask(closeFileTab(this, tabId, fieldHoldsFile), "Closing a tab that only started a download");
      return;
  }
  // Stored at once: a program that ends before the next store would open the file's address again.
  tabs_->keepOutOfStore(tabId, false);
  startPageTask(tabs_->persist(), "Storing the tabs after a download started");
  if (fieldHoldsFile) releaseFileAddress();
}

QCoro::Task<QString> VarnelBrowser::openResearchTab(QString url, QString title) {
  const QPointer<VarnelBrowser> self(this);
  // Made on Home, which has no view: the view comes with the address, and is marked before it loads.
  NewTab blank;
  blank.title = title;
  const QString id = co_await tabs_->createTab(blank);
  if (!self) throw foundation::StateError(QStringLiteral("The browser is no longer available."));
  researchTabs_.insert(id);
  const qsizetype at = tabs_->state().indexOf(id);
  if (url.isEmpty() || at < 0) co_return id;
  co_await navigateTo(tabs_->state().tabs.at(at), std::move(url), std::nullopt, std::move(title));
  co_return id;
}

void VarnelBrowser::endResearchTabs() {
  for (const QString& id : std::exchange(researchTabs_, {})) {
    if (const auto controller = controllers_.value(id)) {
      startPageTask(controller->refuseLocalAddresses(false), "Letting a research tab go anywhere again");
    }
  }
}

void VarnelBrowser::askBeforeDownloads(bool agentRunning) {
  if (agentRunning == agentHoldsDownloads_ || !agentRuntime_) return;
  agentHoldsDownloads_ = agentRunning;
  // A page the task left may still start a download of its own, after a timed refresh or a slow server:
  // that is the task's doing as much as a click of its own. The hold is stored with the tab, so the page
  // a restart brings back asks too.
  if (!agentRunning && agentRuntime_->taskTabId())
    tabs_->setHoldsDownloads(*agentRuntime_->taskTabId(), true);
  sendDownloadHolds();
}

void VarnelBrowser::userActedIn(const QString& tabId) {
  if (agentHoldsDownloads_ || !heldForTheUser(tabId)) return;
  tabs_->setHoldsDownloads(tabId, false);
  sendDownloadHolds();
}

bool VarnelBrowser::heldForTheUser(const QString& tabId) const {
  const TabManagerState& tabs = tabs_->state();
  const qsizetype at = tabs.indexOf(tabId);
  return at >= 0 && tabs.tabs.at(at).holdsDownloads;
}

bool VarnelBrowser::holdsDownloads(const QString& tabId) const {
  return agentHoldsDownloads_ || heldForTheUser(tabId);
}

void VarnelBrowser::sendDownloadHolds() {
  for (auto it = controllers_.cbegin(); it != controllers_.cend(); ++it) {
    startPageTask(it.value()->askBeforeDownloads(holdsDownloads(it.key())),
                  "Holding downloads for the agent");
  }
}

QCoro::Task<bool> VarnelBrowser::answerDownloadQuestion(QString tabId, QString url, QString fileName,
                                                        QString mimeType) {
  const QPointer<VarnelBrowser> self(this);
  // The page the tab shows is ready for the agent again while the user decides.
  settleTabAfterDownload(tabId, url, true);
  const bool allowed = co_await agentRuntime_->confirmDownload(tabId, url, std::move(fileName),
                                                               std::move(mimeType), heldForTheUser(tabId));
  if (self && !self->ending_ && !allowed) self->settleTabAfterDownload(tabId, url, false);
  co_return allowed;
}

QCoro::Task<void> VarnelBrowser::closeFileTab(QPointer<VarnelBrowser> self, QString tabId,
                                              bool releaseField) {
  const TabManagerPtr tabs = self->tabs_;
  co_await tabs->closeTab(tabId);
  if (self && releaseField) self->releaseFileAddress();
}

void VarnelBrowser::releaseFileAddress() {
  toolbar_->field()->clearFocus();
  focusAtStart();
}

void VarnelBrowser::newTab() {
  const auto active = tabs_->state().activeTab();
  NewTab tab;
  tab.isPrivate = active && active->isPrivate;
  openBlankTab(tab, "Opening a new tab");
}

// The tab is on the strip before its list is stored: the keys go to its field at once, so what the user
// types right after never waits for the disk, nor lands in the page they left.
void VarnelBrowser::openBlankTab(const NewTab& tab, const char* what) {
  startPageTask(tabs_->createTab(tab), what);
  focusAddressField();
}

void VarnelBrowser::closeActiveTab() {
  const TabManagerState& s = tabs_->state();
  if (s.activeTabId) closeTabAt(s.indexOf(*s.activeTabId));
}

void VarnelBrowser::closeTabAt(qsizetype index) {
  const TabManagerState& s = tabs_->state();
  if (index < 0 || index >= s.tabs.size()) return;
  const BrowserTab tab = s.tabs.at(index);
  state_.rememberClosed(tab);
  startPageTask(tabs_->closeTab(tab.tabId), "Closing a tab");
}

void VarnelBrowser::switchTab(const std::optional<QString>& tabId) {
  if (tabId) tabs_->switchTab(*tabId);
}

void VarnelBrowser::reloadActive(bool stopWhileLoading) {
  const auto active = tabs_->state().activeTab();
  if (!active) return;
  if (BrowserState::isHome(active->url)) {
    if (HomePage* home = pageArea_->homePage()) home->reload();
    return;
  }
  if (stopWhileLoading && active->isLoading) {
    withActiveController([](webview_windows::WebviewController& c) { return c.stop(); });
  } else {
    withActiveController([](webview_windows::WebviewController& c) { return c.reload(); });
  }
}

void VarnelBrowser::withActiveController(
    const std::function<QCoro::Task<>(webview_windows::WebviewController&)>& action) {
  if (const auto active = tabs_->state().activeTab()) withController(active->tabId, action);
}

}  // namespace varnel::browser
