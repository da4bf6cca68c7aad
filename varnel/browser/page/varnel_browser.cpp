#include "varnel/browser/page/varnel_browser.h"

#include "varnel/app/app_lifecycle.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/extension_manager_notifier.h"
#include "varnel/app/history_notifier.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/ad_block_service.h"
#include "varnel/browser/agent/agent_page_host.h"
#include "varnel/browser/agent/browser_agent_runtime.h"
#include "varnel/browser/agent_tools/automation_tools.h"
#include "varnel/browser/agent_tools/browser_agent_tools.h"
#include "varnel/browser/extension_runner.h"
#include "varnel/browser/form_assistant/local_form_assistant.h"
#include "varnel/browser/home/home_page.h"
#include "varnel/browser/page/assistant_panel_handle.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/browser_automation.h"
#include "varnel/browser/page/browser_automation_host.h"
#include "varnel/browser/page/browser_shortcuts.h"
#include "varnel/browser/page/browser_tool_host.h"
#include "varnel/browser/page/browser_workflow_host.h"
#include "varnel/browser/page/find_bar.h"
#include "varnel/browser/page/omnibox_suggestion_adapter.h"
#include "varnel/browser/page/page_menu_entry.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/storage_notices.h"
#include "varnel/browser/page/tab_page_area.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
#include "varnel/browser/widgets/assistant/assistant_composer.h"
#include "varnel/browser/widgets/assistant/assistant_permission_host.h"
#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"
#include "varnel/browser/widgets/bookmark_bar.h"
#include "varnel/browser/widgets/download_indicator.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/popup_blocked_bar.h"
#include "varnel/browser/widgets/tab_strip.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel/browser/widgets/translation_bar.h"
#include "varnel/browser/widgets/window_caption_bar.h"
#include "varnel/devtools/devtools_workspace.h"
#include "varnel/security/popup_permissions.h"
#include "varnel/security/site_permissions.h"
#include "varnel/services/download_notifier.h"
#include "varnel/services/favicon_cache.h"
#include "varnel/services/search_measurement_provider.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/indicator_pace.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/persistent_message.h"
#include "varnel_design/kit/sheet_overlay.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel::browser {

namespace {

// The suggestions of the address field and the home page read the history holder: it reads the
// store again once the visit is in, so that a page seen a minute ago is offered at once.
QCoro::Task<void> recordVisit(std::shared_ptr<storage::LocalStore> store,
                              std::shared_ptr<app::HistoryNotifier> history, HistoryEntry entry) {
  co_await store->addHistory(std::move(entry));
  co_await history->refresh();
}

}  // namespace

VarnelBrowser::VarnelBrowser(foundation::ProviderContainer& container, BrowserPageEnvironment environment,
                             std::optional<QString> launchUrl, QWidget* parent)
    : QWidget(parent),
      container_(container),
      env_(environment),
      launchUrl_(std::move(launchUrl)),
      tabs_(container.read(tabManagerProvider)),
      privacy_(container.read(app::privacySettingsProvider)),
      searchEngine_(container.read(app::searchEngineProvider)),
      uiChrome_(container.read(app::uiChromeProvider)),
      bookmarks_(container.read(app::bookmarkProvider)),
      store_(container.read(app::localStoreProvider)),
      sitePermissions_(container.read(security::sitePermissionsProvider)),
      popupPermissions_(container.read(security::popupPermissionsProvider)),
      // Read now, so that its loading starts before the first web view waits for it.
      adBlock_(container.read(adBlockProvider)),
      // Read now, so that the stored downloads are restored while the page starts.
      downloads_(container.read(services::downloadProvider)),
      downloadLocation_(container.read(app::downloadLocationProvider)),
      tabAi_(container.read(app::tabAiProvider)),
      lifecycle_(container.read(app::appLifecycleProvider)),
      // Read now, so that it has loaded its queue before the first search.
      measurement_(container.read(services::searchMeasurementProvider)),
      history_({[this](const QString& id) -> std::optional<BrowserTab> {
                  const TabManagerState& s = tabs_->state();
                  const qsizetype at = s.indexOf(id);
                  if (at < 0) return std::nullopt;
                  return s.tabs.at(at);
                },
                [this] { return privacy_->state().recordHistory; },
                [this](HistoryEntry entry) {
                  startPageTask(recordVisit(store_, container_.read(app::historyProvider), std::move(entry)),
                                "Adding a history entry");
                }}),
      engineDownloads_(
          downloads_,
          [this](const QString& tabId, const QString& downloadUrl,
                 const webview_windows::WebviewController* reporter) {
            // Not while the view is still telling of the download: going Home releases it.
            QTimer::singleShot(0, this, [this, tabId, downloadUrl, reporter] {
              onEngineDownloadStarted(tabId, downloadUrl, reporter);
            });
          },
          [this](const QString& downloadId, const QString& url, const QString& fileName) {
            askAboutRunnableDownload(downloadId, url, fileName);
          }),
      privateSession_(environment.messenger) {
  setObjectName(QStringLiteral("varnel-browser"));
  setFocusPolicy(Qt::StrongFocus);
  // Read now, so that the installed extensions are in before the first page has loaded.
  extensions_ = std::make_unique<ExtensionRunner>(
      ExtensionRunner::installedFrom(container.read(app::extensionManagerProvider)));
  const QPointer<VarnelBrowser> self(this);
  handoffs_ = BrowserHandoffs::unavailable([self](const QString& text) {
    if (self) self->showSnack(text);
  });
  handoffs_.menu = std::make_shared<PageMenuEntry>(this);
  assistant_ = std::make_shared<BrowserAssistant>(*this, container);
  handoffs_.assistant = assistant_;
  toolHost_ = std::make_unique<BrowserToolHost>(*this);
  agentTools_ = std::make_unique<BrowserAgentTools>(*toolHost_, container);
  formAssistant_ = std::make_unique<LocalFormAssistant>(*toolHost_, container);
  setUpAgent();
  assistant_->pageAssistant().setBusyListener([this](bool) { rebuild(); });
  assistant_->pageAssistant().setDownloadHandler([this](BrowserTab tab, QString url) {
    startPageTask(handleDownloadRequest(std::move(tab), std::move(url)),
                  "Downloading a file a question named");
  });
  automationHost_ = std::make_shared<BrowserAutomationHost>(*this, container);
  automation_ = std::make_unique<BrowserAutomation>(
      container, BrowserAutomation::Page{
                     this,
                     [this](const QString& text, design::MessageQueue::Seen seen) {
                       messages_->queue().show(text, design::MessageQueue::kShort, std::move(seen));
                     },
                     [this] { return assistant_->pageAssistant().aiBusy(); },
                     [this](QString tabId, QString script) {
                       return evaluateJsOnTab(std::move(tabId), std::move(script));
                     },
                     automationHost_, [this](const std::optional<QString>& url) { openReminder(url); }});
  AgentAutomationServices automationTools;
  automationTools.background = automation_->background();
  automationTools.workflows = automation_->workflows();
  automationTools.handoffs = automationHost_;
  automationTools.steps = std::make_shared<BrowserWorkflowHost>(*this);
  agentTools_->setAutomation(std::move(automationTools));
  buildChrome();
  installShortcuts();
  // Saves fail for every page alike: the notice goes over the pages opened above this one (Settings) too.
  QWidget* const allPages = design::PageStack::of(this);
  storageNotices_ = std::make_unique<StorageNotices>(
      foundation::StorageAlerts::instance(), allPages ? allPages : this,
      [this](const QString& text) { messages_->queue().show(text, design::MessageQueue::kLong); });

  // The handler is in place before the host can hear "ready"; links that come early wait for the restore.
  links_ = std::make_unique<BrowserLinks>(
      env_.messenger,
      [self = QPointer<VarnelBrowser>(this)](QString url) { return openLink(self, std::move(url)); },
      [this](const QString& sentence) { tellOfStart(sentence); });
  lastTabs_ = tabs_->state();
  subscriptions_.push_back(tabs_->listen([this](const TabManagerState& tabs) { onTabsChanged(tabs); }));
  subscriptions_.push_back(uiChrome_->listen([this](const app::UiChromeState&) { rebuild(); }));
  subscriptions_.push_back(bookmarks_->listen([this](const QList<Bookmark>&) { rebuild(); }));
  // The translation bar names the language chosen in settings.
  subscriptions_.push_back(
      container_.read(app::translateTargetProvider)->listen([this](const QString&) { rebuild(); }));
  subscriptions_.push_back(sitePermissions_->listen([this] { onSitePermissionsChanged(); }));
  subscriptions_.push_back(lifecycle_->listen([this](app::AppLifecycleState state) {
    // Leaving the foreground may be the last chance to keep the conversations.
    if (state != app::AppLifecycleState::resumed && state != app::AppLifecycleState::detached) {
      tabAi_->flushPersist();
    }
  }));
  // Quitting from the menu ends the program while the page still stands.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &VarnelBrowser::storeAtEnd);
  // Fields give the focus up by clearing it, and a page that is hidden or closed drops it: the page
  // takes it back once the change is over.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (!now) QMetaObject::invokeMethod(this, &VarnelBrowser::reclaimFocus, Qt::QueuedConnection);
  });
  rebuild();

  auto restore = [self = QPointer<VarnelBrowser>(this)] {
    if (self) startPageTask(restoreSession(self), "Restoring the browser session");
  };
  if (env_.firstFrame) {
    env_.firstFrame->onFirstFrame(restore);
  } else {
    QTimer::singleShot(0, this, restore);
  }
}

VarnelBrowser::~VarnelBrowser() {
  ending_ = true;
  // Closing the window tears the page down before the program quits.
  storeAtEnd();
  automation_.reset();
  subscriptions_.clear();
  // The views go while the page's members still live: a view may report once more as it goes.
  pageArea_->deleteViews();
  // "setReady" false goes first, so the host queues what comes next.
  links_.reset();
  history_.clear();
  controllers_.clear();
}

void VarnelBrowser::setHandoffs(BrowserHandoffs handoffs) {
  if (!handoffs.menu) handoffs.menu = handoffs_.menu;
  handoffs_ = std::move(handoffs);
}

void VarnelBrowser::buildChrome() {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  if (env_.frame && env_.frame->available()) {
    caption_ = new WindowCaptionBar(env_.frame, app::WindowHeader::browser, this);
    column_->addWidget(caption_);
  }
  TabStripCallbacks strip;
  strip.select = [this](qsizetype index) {
    const TabManagerState& s = tabs_->state();
    if (index >= 0 && index < s.tabs.size()) tabs_->switchTab(s.tabs.at(index).tabId);
  };
  strip.close = [this](qsizetype index) { closeTabAt(index); };
  strip.newTab = [this] { newTab(); };
  strip.reorder = [this](qsizetype from, qsizetype to) {
    try {
      tabs_->reorder(from, to);
    } catch (const std::out_of_range&) {
      // A drop outside the strip changes nothing.
    }
  };
  strip.openSwitcher = [this] { handoffs_.menu->openTabSwitcher(); };
  tabStrip_ = new VarnelTabBar(strip, env_.frame && env_.frame->available() ? env_.frame : nullptr, this);
  column_->addWidget(tabStrip_);

  ToolbarCallbacks bar;
  bar.back = [this] {
    if (const auto active = tabs_->state().activeTab()) startPageTask(goBack(*active), "Going back");
  };
  bar.forward = [this] {
    withActiveController([](webview_windows::WebviewController& c) { return c.goForward(); });
  };
  bar.reload = [this] { reloadActive(true); };
  bar.stop = [this] { withActiveController([](webview_windows::WebviewController& c) { return c.stop(); }); };
  bar.submit = [this](const QString& text) { submitAddress(text); };
  bar.search = [this](const QString& text) { searchFromField(text); };
  bar.menu = [this] { handoffs_.menu->openMenuSheet(); };
  bar.newTab = [this] { newTab(); };
  bar.tabSwitcher = [this] { handoffs_.menu->openTabSwitcher(); };
  bar.siteInformation = [this] { handoffs_.menu->showPrivacyPanel(); };
  bar.askAssistant = [this] { toggleAssistant(); };
  bar.bookmark = [this] { handoffs_.menu->bookmarkCurrent(); };
  bar.switchToTab = [this](const QString& id) { tabs_->switchTab(id); };
  bar.toPage = [this] { focusPage(Qt::TabFocusReason); };
  bar.searchEngineId = [this] { return searchEngine_->state(); };
  bar.setSearchEngine = [this](const QString& id) {
    startPageTask(searchEngine_->setEngine(id), "Choosing the search engine");
  };
  const auto favicons = container_.read(services::faviconCacheProvider);
  toolbar_ = new VarnelToolbar(bar, OmniboxSuggestionAdapter::forContainer(container_), favicons.get(), this);
  column_->addWidget(toolbar_);
  // The bars a page brings about stand in the column above the page and take their room from it: the page
  // keeps its whole area, and a click that reaches it just after one of them moved it is held by its view.
  popupBar_ = buildPopupBar();
  column_->addWidget(popupBar_);
  questionBar_ = new PageQuestionBar([this](const QString& id) { tabs_->switchTab(id); }, this);
  questionBar_->hide();
  column_->addWidget(questionBar_);

  bookmarkBar_ = new BookmarkBar([this](const QString& url) { submitAddress(url); }, this);
  column_->addWidget(bookmarkBar_);

  findBar_ = new FindBar({[this](bool forward) { startPageTask(runFind(forward), "Finding in the page"); },
                          [this] { closeFindBar(); }},
                         this);
  findBar_->hide();
  column_->addWidget(findBar_);

  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  pageArea_ = new TabPageArea(env_.messenger, env_.views, this);
  // The loading line lies over the page's top edge: it hides nothing a user clicks, and a load that
  // starts or ends never moves the page.
  loadingLine_ = new QProgressBar(this);
  loadingLine_->setObjectName(QStringLiteral("page-loading-line"));
  loadingLine_->setRange(0, 0);
  loadingLine_->setTextVisible(false);
  loadingLine_->setFixedHeight(3);
  loadingLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
  loadingLine_->hide();
  new design::IndicatorPace(loadingLine_);
  pageArea_->setLoadingLine(loadingLine_);
  buildDevTools();
  row->addWidget(devTools_, 1);
  buildSidePanel(row);
  column_->addLayout(row, 1);

  const QPointer<VarnelBrowser> self(this);
  translationBar_ =
      new TranslationBar({[self] {
                            const auto active = self ? self->tabs_->state().activeTab() : std::nullopt;
                            if (active && self->translationOriginalUrl_)
                              startPageTask(self->loadTabUrl(*active, *self->translationOriginalUrl_),
                                            "Showing the original page");
                          },
                          [self] {
                            if (self)
                              startPageTask(self->translateIntoChosenLanguage(), "Translating the page");
                          },
                          [self] {
                            if (self) self->closeTranslationBar();
                          }},
                         this);
  translationBar_->hide();
  column_->addWidget(translationBar_);

  downloadIndicator_ = new DownloadIndicator(
      container_, [this] { startPageTask(navigateToPage(InternalPage::downloads), "Opening downloads"); },
      this);
  column_->addWidget(downloadIndicator_);

  messages_ = new design::MessageBar(this);
  pageMessage_ = new design::PersistentMessage(this);
}

void VarnelBrowser::buildSidePanel(QHBoxLayout* row) {
  sidePanel_ = new QWidget(this);
  sidePanel_->setObjectName(QStringLiteral("assistant-side-panel"));
  panelRow_ = new QHBoxLayout(sidePanel_);
  panelRow_->setContentsMargins(0, 0, 0, 0);
  panelRow_->setSpacing(0);
  panelRow_->addWidget(new AssistantPanelHandle(
      [this](int dx) {
        uiChrome_->setAiWidth(BrowserState::clampPanelWidth(uiChrome_->state().aiPanelWidth - dx, width()));
      },
      sidePanel_));
  sidePanel_->hide();
  row->addWidget(sidePanel_);
}

void VarnelBrowser::installShortcuts() {
  BrowserShortcutActions keys;
  keys.newTab = [this] { newTab(); };
  keys.newPrivateTab = [this] { newTabFromMenu(true); };
  keys.closeTab = [this] { closeActiveTab(); };
  keys.restoreClosedTab = [this] { restoreClosedTab(); };
  keys.developerTools = [this] { handoffs_.menu->openDeveloperTools(); };
  keys.toggleAssistant = [this] { toggleAssistant(); };
  keys.reload = [this] { reloadActive(false); };
  keys.focusAddress = [this] { focusAddressField(); };
  keys.bookmark = [this] { handoffs_.menu->bookmarkCurrent(); };
  keys.find = [this] { openFindBar(); };
  keys.escape = [this] { escape(); };
  keys.systemBack = [this] { startPageTask(handleSystemBack(), "Handling a back request"); };
  keys.history = [this] { startPageTask(navigateToPage(InternalPage::history), "Opening history"); };
  keys.bookmarks = [this] { startPageTask(navigateToPage(InternalPage::bookmarks), "Opening bookmarks"); };
  keys.downloads = [this] { startPageTask(navigateToPage(InternalPage::downloads), "Opening downloads"); };
  keys.back = [this] {
    const TabManagerState& s = tabs_->state();
    if (const auto active = s.activeTab(); active && offersBack(s))
      startPageTask(goBack(*active), "Going back");
  };
  keys.forward = [this] {
    const auto active = tabs_->state().activeTab();
    if (active && active->canGoForward) {
      withActiveController([](webview_windows::WebviewController& c) { return c.goForward(); });
    }
  };
  keys.cycleTab = [this](int step) { switchTab(BrowserState::cycledTab(tabs_->state(), step)); };
  keys.tabAtDigit = [this](int digit) { switchTab(BrowserState::tabAtShortcut(tabs_->state(), digit)); };
  keys.cycleParts = [this](int step) { cycleParts(step); };
  installBrowserShortcuts(this, keys);
}

void VarnelBrowser::focusAddressField() {
  toolbar_->field()->setFocus(Qt::ShortcutFocusReason);
  toolbar_->field()->selectAll();
}

void VarnelBrowser::showSnack(const QString& text) { messages_->queue().show(text); }

// The one place where what the browser keeps is stored as the program ends, whichever way it ends, and
// only once. The event loop may never turn again: each step must hand its data to the store at once,
// and the store writes what it holds to disk when it goes.
void VarnelBrowser::storeAtEnd() {
  if (storedAtEnd_) return;
  storedAtEnd_ = true;
  tabs_->persistNow();
  tabAi_->flushPersist();
  downloads_->manager().persistProgress();
}

void VarnelBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool compact = width() < kCompactBelow;
  const bool wide = width() >= kWideFrom;
  if (compact != compact_ || wide != wide_ || sidePanel_->isVisible()) rebuild();
}

void VarnelBrowser::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  automation_->pageShown();
  // The window that holds the page tells when the app leaves the foreground. At the window's first show
  // the page is shown before the window is: it is followed once that is on screen, or the app would be
  // told it is hidden for a moment, which stops the work that falls due at start.
  QMetaObject::invokeMethod(
      this, [this] { lifecycle_->watch(window()->windowHandle()); }, Qt::QueuedConnection);
  // Shortcuts work while the focus is inside the page: it takes the focus when first shown.
  if (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget()))
    setFocus(Qt::OtherFocusReason);
}

void VarnelBrowser::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow())
    QMetaObject::invokeMethod(this, &VarnelBrowser::reclaimFocus, Qt::QueuedConnection);
}

void VarnelBrowser::reclaimFocus() {
  if (QApplication::focusWidget() || !isVisible() || !isActiveWindow()) return;
  focusContent();
}

void VarnelBrowser::focusContent() {
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  TabWebView* view = active ? pageArea_->view(active->tabId) : nullptr;
  if (view && pageArea_->current() == view && view->takeFocus()) return;
  setFocus(Qt::OtherFocusReason);
}

namespace {

// The first widget inside `part` that Tab would reach, given the keys.
bool focusFirstIn(QWidget* part, Qt::FocusReason reason) {
  QWidget* candidate = part->nextInFocusChain();
  for (; candidate && candidate != part; candidate = candidate->nextInFocusChain()) {
    if (part->isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled() &&
        (candidate->focusPolicy() & Qt::TabFocus)) {
      candidate->setFocus(reason);
      return true;
    }
  }
  return false;
}

}  // namespace

bool VarnelBrowser::focusPage(Qt::FocusReason reason) {
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  TabWebView* view = active ? pageArea_->view(active->tabId) : nullptr;
  QWidget* page = pageArea_->current();
  if (view && page == view) return view->takeFocus();
  return page && focusFirstIn(page, reason);
}

// A part given the keys by F6 shows where they are, as Tab would: the focus moves as by a key.
void VarnelBrowser::cycleParts(int step) {
  struct Part {
    QWidget* area;
    std::function<bool()> focus;
  };
  QList<Part> parts{{toolbar_->field(),
                     [this] {
                       toolbar_->field()->setFocus(Qt::TabFocusReason);
                       toolbar_->field()->selectAll();
                       return true;
                     }},
                    {toolbar_, [this] { return toolbar_->focusButtons(); }}};
  for (QWidget* bar : std::initializer_list<QWidget*>{popupBar_, questionBar_, bookmarkBar_, findBar_,
                                                      translationBar_, downloadIndicator_}) {
    if (bar->isVisible()) parts.append({bar, [bar] { return focusFirstIn(bar, Qt::TabFocusReason); }});
  }
  // The assistant's part is where the user writes to it, or whatever it asks first while it cannot be.
  if (sidePanel_->isVisible()) {
    parts.append({sidePanel_, [this] {
                    QWidget* sheet = panelHost_ ? panelHost_->sheet() : nullptr;
                    if (sheet && sheet->isVisible()) return focusFirstIn(sheet, Qt::TabFocusReason);
                    QWidget* composer = aiPanel_ ? aiPanel_->composer()->field() : nullptr;
                    if (!composer || !composer->isVisible() || !composer->isEnabled())
                      return focusFirstIn(sidePanel_, Qt::TabFocusReason);
                    composer->setFocus(Qt::TabFocusReason);
                    return true;
                  }});
  }
  parts.append({pageArea_, [this] { return focusPage(Qt::TabFocusReason); }});
  const QWidget* focused = QApplication::focusWidget();
  qsizetype at = -1;
  for (qsizetype i = 0; i < parts.size() && at < 0; ++i) {
    const QWidget* area = parts.at(i).area;
    if (focused && (area == focused || area->isAncestorOf(focused))) at = i;
  }
  if (at < 0) at = step > 0 ? parts.size() - 1 : 0;
  for (qsizetype tried = 0; tried < parts.size(); ++tried) {
    at = (at + step + parts.size()) % parts.size();
    if (parts.at(at).focus()) return;
  }
}

void VarnelBrowser::focusAtStart() {
  QWidget* focused = QApplication::focusWidget();
  // The page left behind, as by a file tab that went back Home, is no place the user chose.
  if (focused && focused != this && isAncestorOf(focused) && focused->isVisible()) return;
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!active) return;
  HomePage* home = pageArea_->homePage();
  if (BrowserState::isHome(active->url) && home && pageArea_->current() == home) {
    home->focusSearch();
    return;
  }
  // A restored or handed-over page is what the user came back for: it takes the keys, as it loads if its
  // view is not ready yet, and the address field waits until the user goes there.
  focusOnLoad_ = active->tabId;
  focusContent();
}

void VarnelBrowser::focusLoadedPage(const QString& tabId) {
  if (focusOnLoad_ != tabId) return;
  focusOnLoad_.reset();
  TabWebView* view = pageArea_->view(tabId);
  if (!view || activeTabId() != tabId) return;
  // Only the focus the submit left behind moves: a field the user went on to is left alone.
  QWidget* focused = QApplication::focusWidget();
  if (!focused || focused == this || view->isAncestorOf(focused)) view->takeFocus();
}

void VarnelBrowser::rebuild() {
  if (!toolbar_) return;
  const TabManagerState& s = tabs_->state();
  const std::optional<BrowserTab> active = s.activeTab();
  const app::UiChromeState chrome = uiChrome_->state();
  compact_ = width() < kCompactBelow;
  wide_ = width() >= kWideFrom;
  const bool framed = env_.frame && env_.frame->available();

  if (caption_) caption_->setVisible(compact_ && framed);
  tabStrip_->setVisible(!compact_);
  if (!compact_) {
    QList<TabItem> items;
    items.reserve(s.tabs.size());
    for (const BrowserTab& tab : s.tabs) {
      const bool asking =
          std::any_of(waitingQuestions_.cbegin(), waitingQuestions_.cend(),
                      [&tab](const WaitingQuestion& question) { return question.tabId == tab.tabId; });
      items.append({tab.tabId, tab.title.isEmpty() ? QStringLiteral("New Tab") : tab.title, tab.url,
                    tab.isLoading, tab.isPrivate, asking});
    }
    tabStrip_->setItems(items, active ? s.indexOf(active->tabId) : -1);
  }

  // The field shows the active tab's address unless the user is typing; the home page has none.
  const QString activeAddress = active && !BrowserState::isHome(active->url) ? active->url : QString();
  if (active && addressText_ != activeAddress && !toolbar_->field()->hasFocus()) addressText_ = activeAddress;
  ToolbarInputs inputs;
  inputs.address = active ? addressText_ : QString();
  inputs.canGoBack = offersBack(s);
  inputs.canGoForward = active && active->canGoForward;
  inputs.loading = active && active->isLoading;
  inputs.secure = active && active->url.startsWith(QStringLiteral("https://"));
  inputs.tabCount = static_cast<int>(s.tabs.size());
  inputs.assistantPanelOpen = chrome.aiPanelOpen;
  inputs.assistantBusy = assistant_->pageAssistant().aiBusy();
  inputs.bookmarked = false;
  if (active) {
    for (const Bookmark& bookmark : bookmarks_->state()) {
      if (bookmark.url == active->url) inputs.bookmarked = true;
    }
  }
  inputs.wide = !compact_;
  inputs.showReload = true;
  inputs.isPrivate = active && active->isPrivate;
  toolbar_->setInputs(inputs);

  updatePopupBar(active);
  updateQuestionBar(active);
  loadingLine_->setVisible(active && active->isLoading);
  updateBookmarkBar(active);
  findBar_->setVisible(findBarOpen_);
  findBar_->setFound(findFound_);
  downloadIndicator_->setCompact(compact_);

  const bool panel = wide_ && chrome.aiPanelOpen;
  sidePanel_->setVisible(panel);
  if (panel)
    sidePanel_->setFixedWidth(static_cast<int>(BrowserState::clampPanelWidth(chrome.aiPanelWidth, width())));
  updateAssistantPanel(panel);

  updateTranslationBar(active);
  buildBrowserContent(s);
  updateDevTools(active, chrome);
}

void VarnelBrowser::openOlvekSearch(const QString& query) { assistant_->openOlvekSearch(query); }

void VarnelBrowser::toggleAssistant() {
  if (wide_) {
    uiChrome_->toggleAi();
  } else {
    handoffs_.assistant->openMobileAi();
  }
}

void VarnelBrowser::escape() {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  if (findBarOpen_) {
    closeFindBar();
    // The keys go back to the page that was searched, so PgDn and the arrows scroll it at once.
    giveKeysBackFromFind();
    return;
  }
  if (uiChrome_->state().aiPanelOpen) uiChrome_->toggleAi();
  setFocus(Qt::OtherFocusReason);
}

bool VarnelBrowser::textInputFocused() const {
  if (toolbar_->field()->hasFocus()) return true;
  QWidget* focused = QApplication::focusWidget();
  if (!focused) return false;
  if (const auto* line = qobject_cast<QLineEdit*>(focused)) return !line->isReadOnly();
  if (const auto* text = qobject_cast<QTextEdit*>(focused)) return !text->isReadOnly();
  if (const auto* plain = qobject_cast<QPlainTextEdit*>(focused)) return !plain->isReadOnly();
  return qobject_cast<QAbstractSpinBox*>(focused) != nullptr;
}

}  // namespace varnel::browser
