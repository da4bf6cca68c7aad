#include "varnel/browser/page/varnel_browser.h"

#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "varnel/app/bookmark_notifier.h"
#include "varnel/app/local_store_provider.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/ad_block_service.h"
#include "varnel/browser/back_cascade.h"
#include "varnel/browser/home/home_page.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/omnibox_submit.h"
#include "varnel/browser/page/find_bar.h"
#include "varnel/browser/page/omnibox_suggestion_adapter.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/tab_strip.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel/browser/widgets/window_caption_bar.h"
#include "varnel/security/popup_permissions.h"
#include "varnel/security/site_permissions.h"
#include "varnel/services/favicon_cache.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/progress_ring.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// Started from a button, a key or a view event: nothing may escape into the event loop.
template <typename T>
void run(QCoro::Task<T> task, const char* what) {
  foundation::spawn(std::move(task), QString::fromLatin1(what));
}

QCoro::Task<void> quietly(QCoro::Task<> command) {
  try {
    co_await std::move(command);
  } catch (...) {
    // The page is being left: a view that cannot stop any more is of no concern.
  }
}

// The drag strip between the page and the assistant panel.
class PanelHandle final : public QWidget {
 public:
  PanelHandle(std::function<void(int dx)> dragged, QWidget* parent)
      : QWidget(parent), dragged_(std::move(dragged)) {
    setObjectName(QStringLiteral("assistant-panel-handle"));
    setFixedWidth(5);
    setCursor(Qt::SplitHCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { lastX_ = event->globalPosition().x(); }
  void mouseMoveEvent(QMouseEvent* event) override {
    const double x = event->globalPosition().x();
    dragged_(static_cast<int>(x - lastX_));
    lastX_ = x;
  }

 private:
  std::function<void(int dx)> dragged_;
  double lastX_ = 0;
};

// A view starts once ad blocking is set up; the service's readiness never fails.
QCoro::Task<> waitForAdBlock(std::shared_ptr<AdBlockService> adBlock) { co_await adBlock->ready(); }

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
      history_({[this](const QString& id) -> std::optional<BrowserTab> {
                  const TabManagerState& s = tabs_->state();
                  const qsizetype at = s.indexOf(id);
                  if (at < 0) return std::nullopt;
                  return s.tabs.at(at);
                },
                [this] { return privacy_->state().recordHistory; },
                [this](HistoryEntry entry) {
                  run(store_->addHistory(std::move(entry)), "Adding a history entry");
                }}) {
  setObjectName(QStringLiteral("varnel-browser"));
  setFocusPolicy(Qt::StrongFocus);
  handoffs_ = BrowserHandoffs::unavailable([self = QPointer<VarnelBrowser>(this)](const QString& text) {
    if (self) self->showSnack(text);
  });
  buildChrome();
  installShortcuts();

  // The handler is in place before the host can hear "ready"; links that come early wait for the restore.
  links_ = std::make_unique<BrowserLinks>(
      env_.messenger,
      [self = QPointer<VarnelBrowser>(this)](QString url) { return openLink(self, std::move(url)); });
  lastTabs_ = tabs_->state();
  subscriptions_.push_back(tabs_->listen([this](const TabManagerState& tabs) { onTabsChanged(tabs); }));
  subscriptions_.push_back(uiChrome_->listen([this](const app::UiChromeState&) { rebuild(); }));
  subscriptions_.push_back(bookmarks_->listen([this](const QList<Bookmark>&) { rebuild(); }));
  // The desktop rarely reports the app as paused: the tabs are stored when the program ends as well.
  connect(qApp, &QCoreApplication::aboutToQuit, this,
          [this] { run(tabs_->persist(), "Storing the tabs at exit"); });
  rebuild();

  auto restore = [self = QPointer<VarnelBrowser>(this)] {
    if (self) run(restoreSession(self), "Restoring the browser session");
  };
  if (env_.firstFrame) {
    env_.firstFrame->onFirstFrame(restore);
  } else {
    QTimer::singleShot(0, this, restore);
  }
}

VarnelBrowser::~VarnelBrowser() {
  subscriptions_.clear();
  // The views go while the page's members still live: a view may report once more as it goes.
  for (TabWebView* view : std::exchange(views_, {})) delete view;
  // "setReady" false goes first, so the host queues what comes next.
  links_.reset();
  history_.clear();
  controllers_.clear();
  state_.clear();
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
    if (const auto active = tabs_->state().activeTab()) run(goBack(*active), "Going back");
  };
  bar.forward = [this] {
    withActiveController([](webview_windows::WebviewController& c) { return c.goForward(); });
  };
  bar.reload = [this] { reloadActive(true); };
  bar.stop = [this] { withActiveController([](webview_windows::WebviewController& c) { return c.stop(); }); };
  bar.submit = [this](const QString& text) { submitAddress(text); };
  bar.menu = [this] { handoffs_.menu->openMenuSheet(); };
  bar.newTab = [this] { newTab(); };
  bar.tabSwitcher = [this] { handoffs_.menu->openTabSwitcher(); };
  bar.siteInformation = [this] { handoffs_.menu->showPrivacyPanel(); };
  bar.askAssistant = [this] { toggleAssistant(); };
  bar.bookmark = [this] { handoffs_.menu->bookmarkCurrent(); };
  bar.switchToTab = [this](const QString& id) { tabs_->switchTab(id); };
  bar.searchEngineId = [this] { return searchEngine_->state(); };
  bar.setSearchEngine = [this](const QString& id) {
    run(searchEngine_->setEngine(id), "Choosing the search engine");
  };
  const auto favicons = container_.read(services::faviconCacheProvider);
  toolbar_ = new VarnelToolbar(bar, OmniboxSuggestionAdapter::forContainer(container_), favicons.get(), this);
  column_->addWidget(toolbar_);

  loadingLine_ = new QProgressBar(this);
  loadingLine_->setObjectName(QStringLiteral("page-loading-line"));
  loadingLine_->setRange(0, 0);
  loadingLine_->setTextVisible(false);
  loadingLine_->setFixedHeight(3);
  loadingLine_->hide();
  column_->addWidget(loadingLine_);

  findBar_ = new FindBar(
      {[this](bool forward) { run(runFind(forward), "Finding in the page"); }, [this] { closeFindBar(); }},
      this);
  findBar_->hide();
  column_->addWidget(findBar_);

  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  pageArea_ = new QWidget(this);
  pageArea_->setObjectName(QStringLiteral("page-area"));
  pages_ = new QStackedLayout(pageArea_);
  progressPage_ = new QWidget(pageArea_);
  progressPage_->setObjectName(QStringLiteral("page-progress"));
  auto* centre = new QVBoxLayout(progressPage_);
  centre->addWidget(new design::ProgressRing(32, 3, progressPage_), 0, Qt::AlignCenter);
  pages_->addWidget(progressPage_);
  emptyPage_ = new QWidget(pageArea_);
  emptyPage_->setObjectName(QStringLiteral("page-empty"));
  pages_->addWidget(emptyPage_);
  row->addWidget(pageArea_, 1);

  sidePanel_ = new QWidget(this);
  sidePanel_->setObjectName(QStringLiteral("assistant-side-panel"));
  auto* panelRow = new QHBoxLayout(sidePanel_);
  panelRow->setContentsMargins(0, 0, 0, 0);
  panelRow->addWidget(new PanelHandle(
      [this](int dx) {
        uiChrome_->setAiWidth(BrowserState::clampPanelWidth(uiChrome_->state().aiPanelWidth - dx, width()));
      },
      sidePanel_));
  auto* panelText = new QLabel(QStringLiteral("The assistant is not available yet."), sidePanel_);
  panelText->setTextFormat(Qt::PlainText);
  panelText->setAlignment(Qt::AlignCenter);
  panelText->setWordWrap(true);
  panelRow->addWidget(panelText, 1);
  sidePanel_->hide();
  row->addWidget(sidePanel_);
  column_->addLayout(row, 1);

  messages_ = new design::MessageBar(this);
}

void VarnelBrowser::installShortcuts() {
  const auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, std::move(action));
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_T), [this] { newTab(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { closeActiveTab(); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), [this] { restoreClosedTab(); });
  bind(QKeySequence(Qt::Key_F12), [this] { handoffs_.menu->openDeveloperTools(); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), [this] { handoffs_.menu->openDeveloperTools(); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this] { toggleAssistant(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { reloadActive(false); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
    toolbar_->field()->setFocus(Qt::ShortcutFocusReason);
    toolbar_->field()->selectAll();
  });
  bind(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { handoffs_.menu->bookmarkCurrent(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { openFindBar(); });
  bind(QKeySequence(Qt::Key_Escape), [this] { escape(); });
  // The keyboard's back key is the desktop's system back: the page itself is never left by it.
  bind(QKeySequence(Qt::Key_Back), [this] { run(handleSystemBack(), "Handling a back request"); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_H),
       [this] { run(navigateToPage(InternalPage::history), "Opening history"); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_B),
       [this] { run(navigateToPage(InternalPage::bookmarks), "Opening bookmarks"); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_J),
       [this] { run(navigateToPage(InternalPage::downloads), "Opening downloads"); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_Tab),
       [this] { switchTab(BrowserState::cycledTab(tabs_->state(), 1)); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
       [this] { switchTab(BrowserState::cycledTab(tabs_->state(), -1)); });
  bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
       [this] { switchTab(BrowserState::cycledTab(tabs_->state(), -1)); });
  bind(QKeySequence(Qt::ALT | Qt::Key_Left), [this] {
    const TabManagerState& s = tabs_->state();
    if (const auto active = s.activeTab(); active && s.canGoBack()) run(goBack(*active), "Going back");
  });
  bind(QKeySequence(Qt::ALT | Qt::Key_Right), [this] {
    const auto active = tabs_->state().activeTab();
    if (active && active->canGoForward) {
      withActiveController([](webview_windows::WebviewController& c) { return c.goForward(); });
    }
  });
  for (int digit = 1; digit <= 9; ++digit) {
    bind(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + digit)),
         [this, digit] { switchTab(BrowserState::tabAtShortcut(tabs_->state(), digit)); });
  }
}

QCoro::Task<void> VarnelBrowser::restoreSession(QPointer<VarnelBrowser> self) {
  const TabManagerPtr tabs = self->tabs_;
  bool restored = true;
  try {
    co_await tabs->restoreSession();
  } catch (const std::exception& error) {
    qWarning().noquote() << "The stored tabs could not be read; starting with a new tab:" << error.what();
    restored = false;
  }
  if (!self) co_return;
  if (!restored) {
    // The unreadable value is copied aside under a backup key by the first write, which this new tab
    // makes; the browser starts with the one tab instead of waiting for a restore that cannot succeed.
    try {
      co_await tabs->createTab(NewTab{});
    } catch (const std::exception& error) {
      qWarning().noquote() << "The new tab could not be stored:" << error.what();
    }
  }
  if (!self) co_return;
  self->sessionRestored_ = true;
  self->rebuild();
  if (self->launchUrl_) {
    co_await self->openExternalBrowserLink(*self->launchUrl_);
    if (!self) co_return;
  }
  co_await self->links_->markReady();
}

QCoro::Task<void> VarnelBrowser::openLink(QPointer<VarnelBrowser> self, QString url) {
  if (!self) co_return;
  co_await self->openExternalBrowserLink(std::move(url));
}

QCoro::Task<void> VarnelBrowser::openExternalBrowserLink(QString url) {
  const QPointer<VarnelBrowser> self(this);
  const std::optional<QUrl> web = NavigationPolicy::webUri(url);
  if (!web) co_return;
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (active && !active->isPrivate && BrowserState::isHome(active->url)) {
    co_await navigateTo(*active, url);
    co_return;
  }
  NewTab tab;
  tab.url = url;
  tab.title = web->host();
  co_await tabs_->createTab(tab);
}

QCoro::Task<void> VarnelBrowser::submit(QString input) {
  const QPointer<VarnelBrowser> self(this);
  const QString text = input.trimmed();
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (text.isEmpty() || !active) co_return;
  const SearchEngine& engine = SearchEngineRegistry::resolve(searchEngine_->state());
  const std::optional<NavigationRequest> request = OmniboxSubmit::plan(text, engine);
  if (!request) co_return;
  if (request->query &&
      OmniboxSubmit::recordsRecentSearch(active->isPrivate, privacy_->state().recordHistory)) {
    run(store_->addRecentSearch(*request->query), "Adding a recent search");
  }
  co_await navigateTo(*active, request->url, request->displayText, request->title);
}

QCoro::Task<void> VarnelBrowser::navigateTo(BrowserTab tab, QString url, std::optional<QString> displayText,
                                            std::optional<QString> title) {
  const QPointer<VarnelBrowser> self(this);
  if (!OmniboxSubmit::isNavigable(url)) throw foundation::UserError(OmniboxSubmit::kInvalidAddress);
  if (url == BrowserState::kHomeUrl) {
    showHome(tab);
    co_return;
  }
  const QString& id = tab.tabId;
  state_.tabsAtHome().remove(id);
  const TabManagerState& before = tabs_->state();
  const qsizetype at = before.indexOf(id);
  const QString previousUrl = at >= 0 ? before.tabs.at(at).url : tab.url;
  addressText_ = displayText.value_or(url);
  TabUpdate update;
  update.url = url;
  update.title = OmniboxSubmit::navigationTitle(url, title);
  update.isLoading = true;
  tabs_->updateTab(id, update);
  if (BrowserState::isInternal(url)) {
    TabUpdate done;
    done.isLoading = false;
    tabs_->updateTab(id, done);
    co_return;
  }
  const auto controller = controllers_.value(id);
  if (!controller) co_return;
  // A ready view loads a new address of its tab itself when the page hands it the new configuration;
  // asking again would load the page twice.
  const TabWebView* view = views_.value(id);
  if (view && view->isReady() && url != previousUrl) co_return;
  co_await controller->loadUrl(url);
}

void VarnelBrowser::showHome(const BrowserTab& tab) {
  const QString& id = tab.tabId;
  state_.tabsAtHome().insert(id);
  history_.leftPage(id);
  if (const auto controller = controllers_.value(id))
    run(quietly(controller->stop()), "Stopping a tab sent home");
  TabUpdate update;
  update.url = BrowserState::kHomeUrl;
  update.title = QStringLiteral("New Tab");
  update.isLoading = false;
  update.canGoBack = false;
  update.canGoForward = false;
  addressText_.clear();
  tabs_->updateTab(id, update);
  rebuild();
}

QCoro::Task<bool> VarnelBrowser::goBack(BrowserTab tab) {
  const QPointer<VarnelBrowser> self(this);
  const QString id = tab.tabId;
  if (state_.pendingBackTabs().contains(id)) co_return true;
  if (BrowserState::isHome(tab.url)) co_return false;
  state_.pendingBackTabs().insert(id);
  bool result = true;
  try {
    const auto controller = controllers_.value(id);
    const bool canGoBack = controller && tab.canGoBack;
    const TabManagerState& now = tabs_->state();
    if (now.activeTabId == id) {
      if (canGoBack) {
        co_await controller->goBack();
      } else if (const std::optional<QString> opener = now.openerFor(id)) {
        co_await tabs_->closeTab(id);
        if (self) {
          const std::optional<BrowserTab> active = tabs_->state().activeTab();
          setAddressText(active ? active->url : QString());
        }
      } else {
        result = false;
      }
    }
  } catch (const std::exception& error) {
    qWarning().noquote() << "Going back failed:" << error.what();
    if (self) showSnack(QStringLiteral("Couldn’t go back. Please try again."));
  }
  if (self) state_.pendingBackTabs().remove(id);
  co_return result;
}

QCoro::Task<void> VarnelBrowser::handleSystemBack() {
  const QPointer<VarnelBrowser> self(this);
  const TabManagerState snapshot = tabs_->state();
  const std::optional<BrowserTab> active = snapshot.activeTab();
  BackCascade::Facts facts;
  facts.textFocused = textInputFocused();
  facts.findBarOpen = findBarOpen_;
  facts.assistantOpen = uiChrome_->state().aiPanelOpen;
  facts.devToolsOpen = uiChrome_->state().devToolsOpen;
  facts.hasActiveTab = active.has_value();
  switch (BackCascade::firstStep(facts)) {
    case BackCascade::Step::unfocus:
      if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
      toolbar_->field()->clearFocus();
      co_return;
    case BackCascade::Step::closeFindBar:
      closeFindBar();
      co_return;
    case BackCascade::Step::closeAssistant:
      uiChrome_->toggleAi();
      co_return;
    case BackCascade::Step::closeDevTools:
      uiChrome_->toggleDevTools();
      co_return;
    case BackCascade::Step::exitApp:
      exitApp();
      co_return;
    case BackCascade::Step::goBack:
      break;
  }
  const bool handled = co_await goBack(*active);
  if (handled || !self) co_return;
  switch (BackCascade::afterNothingToGoBackTo(active->url, snapshot.tabs.size())) {
    case BackCascade::AfterBack::showHome:
      showHome(*active);
      break;
    case BackCascade::AfterBack::closeTab:
      co_await tabs_->closeTab(active->tabId);
      break;
    case BackCascade::AfterBack::exitApp:
      exitApp();
      break;
  }
}

void VarnelBrowser::confirmExit() {
  bool anyPrivate = false;
  for (const BrowserTab& tab : tabs_->state().tabs) anyPrivate = anyPrivate || tab.isPrivate;
  if (!anyPrivate) {
    exitApp();
    return;
  }
  auto* dialog = new QMessageBox(this);
  dialog->setObjectName(QStringLiteral("exit-dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Exit VARNEL?"));
  dialog->setText(QStringLiteral("Exit VARNEL?"));
  dialog->setInformativeText(QStringLiteral(
      "Private tabs close for good when you exit. Ordinary tabs are restored on the next launch."));
  dialog->setTextFormat(Qt::PlainText);
  dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* exit = dialog->addButton(QStringLiteral("Exit"), QMessageBox::AcceptRole);
  exit->setObjectName(QStringLiteral("exit-confirm"));
  connect(exit, &QPushButton::clicked, this, [this] { exitApp(); });
  dialog->open();
}

void VarnelBrowser::exitApp() {
  if (exit_) {
    exit_();
    return;
  }
  // The tabs are stored before the program ends, so the next start finds them as they were.
  run(
      [](TabManagerPtr tabs) -> QCoro::Task<void> {
        try {
          co_await tabs->persist();
        } catch (const std::exception& error) {
          qWarning().noquote() << "The tabs could not be stored before exit:" << error.what();
        }
        QCoreApplication::quit();
      }(tabs_),
      "Leaving the browser");
}

void VarnelBrowser::restoreClosedTab() {
  const std::optional<QString> url = state_.takeClosed();
  if (!url) return;
  NewTab tab;
  tab.url = *url;
  tab.title = BrowserState::restoredTitle(*url);
  run(tabs_->createTab(tab), "Reopening a closed tab");
}

QCoro::Task<void> VarnelBrowser::navigateToPage(InternalPage page) {
  const QPointer<VarnelBrowser> self(this);
  const auto pages = handoffs_.pages;
  const std::optional<QString> chosen = co_await pages->navigateToPage(page);
  if (!self || !chosen || chosen->isEmpty()) co_return;
  setAddressText(*chosen);
  co_await submit(*chosen);
}

void VarnelBrowser::openFindBar() {
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!active || active->url.isEmpty() || BrowserState::isInternal(active->url)) {
    showSnack(QStringLiteral("Find in page works on a loaded web page."));
    return;
  }
  findBarOpen_ = true;
  findFound_.reset();
  findBar_->field()->clear();
  rebuild();
  findBar_->field()->setFocus(Qt::ShortcutFocusReason);
}

void VarnelBrowser::closeFindBar() {
  findBarOpen_ = false;
  findFound_.reset();
  rebuild();
  findBar_->field()->clear();
  findBar_->field()->clearFocus();
}

QCoro::Task<void> VarnelBrowser::runFind(bool forward) {
  const QPointer<VarnelBrowser> self(this);
  const QString query = findBar_->field()->text();
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (!active) co_return;
  const auto controller = controllers_.value(active->tabId);
  if (!controller) co_return;
  if (query.isEmpty()) {
    findFound_.reset();
    rebuild();
    co_return;
  }
  try {
    const nlohmann::ordered_json result =
        co_await controller->executeScript(BrowserState::findScript(query, forward));
    if (!self) co_return;
    findFound_ = result.is_boolean() && result.get<bool>();
  } catch (const std::exception& error) {
    if (!self) co_return;
    qDebug().noquote() << "Find in page failed:" << error.what();
    findFound_.reset();
  }
  rebuild();
}

void VarnelBrowser::showSnack(const QString& text) { messages_->queue().show(text); }

QWidget* VarnelBrowser::currentPage() const { return pages_->currentWidget(); }

void VarnelBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool compact = width() < kCompactBelow;
  const bool wide = width() >= kWideFrom;
  if (compact != compact_ || wide != wide_ || sidePanel_->isVisible()) rebuild();
}

void VarnelBrowser::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shortcuts work while the focus is inside the page: it takes the focus when first shown.
  if (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget()))
    setFocus(Qt::OtherFocusReason);
}

void VarnelBrowser::onTabsChanged(const TabManagerState& tabs) {
  const TabManagerState previous = std::exchange(lastTabs_, tabs);
  for (const BrowserTab& tab : previous.tabs) {
    if (tabs.indexOf(tab.tabId) >= 0) continue;
    if (controllers_.contains(tab.tabId)) {
      disposeView(tab.tabId);
      sitePermissions_->closeTab(tab.tabId);
    } else {
      state_.forget(tab.tabId);
      history_.forget(tab.tabId);
    }
  }
  rebuild();
}

void VarnelBrowser::disposeView(const QString& tabId) {
  state_.forget(tabId);
  popupPermissions_->closeTab(tabId);
  history_.forget(tabId);
  controllers_.remove(tabId);
  pendingRedirects_.remove(tabId);
  if (TabWebView* view = views_.take(tabId)) {
    pages_->removeWidget(view);
    view->deleteLater();
  }
}

void VarnelBrowser::setAddressText(const QString& text) {
  addressText_ = text;
  rebuild();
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
      items.append({tab.tabId, tab.title.isEmpty() ? QStringLiteral("New Tab") : tab.title, tab.url,
                    tab.isLoading, tab.isPrivate});
    }
    tabStrip_->setItems(items, active ? s.indexOf(active->tabId) : -1);
  }

  // The field shows the active tab's address unless the user is typing; the home page has none.
  const QString activeAddress = active && !BrowserState::isHome(active->url) ? active->url : QString();
  if (active && addressText_ != activeAddress && !toolbar_->field()->hasFocus()) addressText_ = activeAddress;
  ToolbarInputs inputs;
  inputs.address = active ? addressText_ : QString();
  inputs.canGoBack = s.canGoBack();
  inputs.canGoForward = active && active->canGoForward;
  inputs.loading = active && active->isLoading;
  inputs.secure = active && active->url.startsWith(QStringLiteral("https://"));
  inputs.tabCount = static_cast<int>(s.tabs.size());
  inputs.assistantPanelOpen = chrome.aiPanelOpen;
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

  loadingLine_->setVisible(active && active->isLoading);
  findBar_->setVisible(findBarOpen_);
  findBar_->setFound(findFound_);
  findBar_->setDark(palette().color(QPalette::Window).lightnessF() < 0.5);

  const bool panel = wide_ && chrome.aiPanelOpen;
  sidePanel_->setVisible(panel);
  if (panel)
    sidePanel_->setFixedWidth(static_cast<int>(BrowserState::clampPanelWidth(chrome.aiPanelWidth, width())));

  buildBrowserContent(s);
}

void VarnelBrowser::buildBrowserContent(const TabManagerState& s) {
  state_.updateLiveTabs(s);
  const std::optional<BrowserTab> active = s.activeTab();
  // Live tabs keep their view while other tabs are shown; the active tab gets one whenever its address
  // is for a web view. A tab at home or on the search redirect holds no view.
  QSet<QString> kept;
  for (const BrowserTab& tab : s.tabs) {
    const bool isActive = active && active->tabId == tab.tabId;
    if (!sessionRestored_ || (!state_.isLive(tab.tabId) && !isActive)) continue;
    if (BrowserState::isHome(tab.url) || BrowserState::isSearchRedirect(tab.url)) continue;
    kept.insert(tab.tabId);
    if (TabWebView* view = views_.value(tab.tabId)) {
      view->setConfig(viewConfig(tab));
    } else {
      auto* created = new TabWebView(viewConfig(tab), env_.messenger, *env_.views, pageArea_);
      created->setObjectName(QStringLiteral("engine-") + tab.tabId);
      views_.insert(tab.tabId, created);
      pages_->addWidget(created);
    }
  }
  for (const QString& id : views_.keys()) {
    if (kept.contains(id)) continue;
    // The view leaves the page and releases its controller; the registry keeps the entry until the tab
    // gets a new view or closes.
    TabWebView* view = views_.take(id);
    pages_->removeWidget(view);
    delete view;
  }

  QWidget* shown = progressPage_;
  if (sessionRestored_ && active) {
    if (BrowserState::isHome(active->url)) {
      shown = homePageFor(*active);
    } else if (BrowserState::isSearchRedirect(active->url)) {
      shown = emptyPage_;
      scheduleSearchRedirect(*active);
    } else {
      TabWebView* view = views_.value(active->tabId);
      shown = view ? static_cast<QWidget*>(view) : emptyPage_;
    }
  }
  if (pages_->currentWidget() != shown) pages_->setCurrentWidget(shown);
}

QWidget* VarnelBrowser::homePageFor(const BrowserTab& tab) {
  if (homePage_) return homePage_;
  HomePageCallbacks callbacks;
  callbacks.onSubmit = [this](const QString& text) { submitAddress(text); };
  callbacks.onOpenUrl = [this](const QString& url) { submitAddress(url); };
  callbacks.onAskAi = [this](const QString& text) {
    handoffs_.assistant->openAi();
    if (!text.trimmed().isEmpty()) handoffs_.assistant->askAi(text, activeTabId());
  };
  callbacks.onStartAgentTask = [this](const QString& prompt) {
    handoffs_.agent->startBrowserAgent(prompt, activeTabId());
  };
  callbacks.onShowMessage = [this](const QString& text) { showSnack(text); };
  auto* home = new HomePage(container_, std::move(callbacks), tab.isPrivate, pageArea_);
  home->setObjectName(QStringLiteral("home-page"));
  pages_->addWidget(home);
  homePage_ = home;
  return home;
}

// The field keeps what was typed until the tab changes: a refused address stays there to be fixed.
// The home page's search box hands its text over the same way.
void VarnelBrowser::submitAddress(const QString& text) {
  addressText_ = text;
  ToolbarInputs inputs = toolbar_->inputs();
  inputs.address = text;
  toolbar_->setInputs(inputs);
  run(submit(text), "Submitting the address field");
}

QString VarnelBrowser::activeTabId() const {
  const auto active = tabs_->state().activeTab();
  return active ? active->tabId : QString();
}

void VarnelBrowser::scheduleSearchRedirect(const BrowserTab& tab) {
  if (pendingRedirects_.contains(tab.tabId)) return;
  pendingRedirects_.insert(tab.tabId);
  const QString id = tab.tabId;
  const QString url = tab.url;
  QTimer::singleShot(0, this, [this, id, url] {
    pendingRedirects_.remove(id);
    const TabManagerState& s = tabs_->state();
    const qsizetype at = s.indexOf(id);
    if (at < 0 || s.tabs.at(at).url != url) return;
    run(navigateTo(s.tabs.at(at), OmniboxSubmit::searchRedirectTarget(url)), "Opening the search page");
  });
}

TabWebViewConfig VarnelBrowser::viewConfig(const BrowserTab& tab) {
  const QPointer<VarnelBrowser> self(this);
  const QString id = tab.tabId;
  TabWebViewConfig config;
  config.initialUrl = tab.url;
  config.isPrivate = tab.isPrivate;
  config.onCreated = [self, id](std::shared_ptr<webview_windows::WebviewController> controller) {
    if (self) self->controllers_.insert(id, std::move(controller));
  };
  config.onUrlChanged = [self, tab](const QString& url) {
    if (self) self->onViewUrl(tab, url);
  };
  config.onTitleChanged = [self, tab](const QString& title) {
    if (self) self->onViewTitle(tab, title);
  };
  config.onLoadingChanged = [self, id](bool loading) {
    if (self) self->onViewLoading(id, loading);
  };
  config.onHistoryChanged = [self, id](bool canGoBack, bool canGoForward) {
    if (self) self->onViewHistory(id, canGoBack, canGoForward);
  };
  config.onLoadError = [self, id](const QString&) {
    if (self) self->history_.cancel(id);
  };
  config.onWebMessage = [](const QString&) {};
  config.onBrowserEvent = [self, id](const nlohmann::ordered_json& event) {
    if (self) self->onBrowserEvent(id, event);
  };
  config.resolveDownloadDirectory = []() -> QCoro::Task<QString> {
    co_return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  };
  // Site permission prompts are not part of the page yet: nothing is granted without the user's say.
  config.onPermissionRequested = [](QString, webview_windows::WebviewPermissionKind,
                                    bool) -> QCoro::Task<bool> { co_return false; };
  config.adBlockReady = [adBlock = adBlock_] { return waitForAdBlock(adBlock); };
  return config;
}

void VarnelBrowser::onViewUrl(BrowserTab built, QString url) {
  if (state_.tabsAtHome().contains(built.tabId) || url.isEmpty() || url == built.url) return;
  TabUpdate update;
  update.url = url;
  if (tabs_->state().activeTabId == built.tabId) addressText_ = url;
  tabs_->updateTab(built.tabId, update);
}

void VarnelBrowser::onViewTitle(BrowserTab built, QString title) {
  if (state_.tabsAtHome().contains(built.tabId) || title.isEmpty() || title == built.title) return;
  TabUpdate update;
  update.title = UrlCleaner::historyTitle(title, built.url);
  tabs_->updateTab(built.tabId, update);
}

void VarnelBrowser::onViewLoading(QString tabId, bool loading) {
  if (state_.tabsAtHome().contains(tabId)) return;
  if (loading) history_.loadStarted(tabId);
  TabUpdate update;
  update.isLoading = loading;
  tabs_->updateTab(tabId, update);
  if (loading) return;
  run(tabs_->persist(), "Storing the tabs after a load");
  const TabManagerState& s = tabs_->state();
  const qsizetype at = s.indexOf(tabId);
  if (at >= 0) history_.schedule(tabId, s.tabs.at(at).url, s.tabs.at(at).title);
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

void VarnelBrowser::newTab() {
  const auto active = tabs_->state().activeTab();
  NewTab tab;
  tab.isPrivate = active && active->isPrivate;
  run(tabs_->createTab(tab), "Opening a new tab");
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
  run(tabs_->closeTab(tab.tabId), "Closing a tab");
}

void VarnelBrowser::switchTab(const std::optional<QString>& tabId) {
  if (tabId) tabs_->switchTab(*tabId);
}

void VarnelBrowser::reloadActive(bool stopWhileLoading) {
  const auto active = tabs_->state().activeTab();
  if (!active) return;
  if (BrowserState::isHome(active->url)) {
    if (homePage_) homePage_->reload();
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
  const auto active = tabs_->state().activeTab();
  if (!active) return;
  const auto controller = controllers_.value(active->tabId);
  if (!controller) return;
  run(
      [](std::shared_ptr<webview_windows::WebviewController> keep, QCoro::Task<> command) -> QCoro::Task<> {
        co_await std::move(command);
        (void)keep;
      }(controller, action(*controller)),
      "A tab command");
}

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
  } else if (uiChrome_->state().aiPanelOpen) {
    uiChrome_->toggleAi();
  }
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
