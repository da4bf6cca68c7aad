#include "varnel/browser/page/varnel_browser.h"

#include "engine/startup_timeline.h"
#include "foundation/errors.h"
#include "foundation/start_address.h"
#include "foundation/url.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/app/tab_ai_store.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/back_cascade.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/omnibox_classifier.h"
#include "varnel/browser/omnibox_submit.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel/services/search_measurement_service.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/persistent_message.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace varnel::browser {

namespace {

QCoro::Task<void> quietly(QCoro::Task<> command) {
  try {
    co_await std::move(command);
  } catch (...) {
    // The page is being left: a view that cannot stop any more is of no concern.
  }
}

}  // namespace

QCoro::Task<void> VarnelBrowser::restoreSession(QPointer<VarnelBrowser> self) {
  const TabManagerPtr tabs = self->tabs_;
  const std::shared_ptr<storage::LocalStore> store = self->store_;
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
  // The first page is on the way to the user's screen: the view of the launch address, or of the
  // restored active tab, is the first one built. The launch address takes its tab in the same step as
  // the page starts building views, so a restored page it moves from the front is not started at all.
  self->sessionRestored_ = true;
  engine::StartupTimeline::mark(engine::startup_phase::kSessionRestored);
  if (self->launchUrl_) {
    co_await self->openExternalBrowserLink(*self->launchUrl_);
    if (!self) co_return;
  }
  self->rebuild();
  self->focusAtStart();
  // The conversations come back after the tabs they belong to; stored ones that cannot be read stay out.
  // The restore also lets the conversations be saved from now on, even when nothing could be read.
  app::TabAiSessions stored;
  try {
    stored = co_await app::TabAiStore::load(*store);
  } catch (const std::exception& error) {
    qWarning().noquote() << "The stored assistant conversations could not be read:" << error.what();
  }
  if (!self) co_return;
  self->tabAi_->restore(stored);
  self->rebuild();
  self->container_.read(app::secureStorageProvider)->warmUp();
  co_await self->links_->markReady();
}

QCoro::Task<void> VarnelBrowser::openLink(QPointer<VarnelBrowser> self, QString url) {
  if (!self) co_return;
  co_await self->openExternalBrowserLink(std::move(url));
}

QCoro::Task<void> VarnelBrowser::openExternalBrowserLink(QString link) {
  const QPointer<VarnelBrowser> self(this);
  const std::optional<QUrl> web = NavigationPolicy::webUri(link);
  if (!web) {
    tellOfStart(foundation::notOpenedSentence(link));
    co_return;
  }
  wentOnFromStart();
  // Scheme and host as a tab keeps them ("HTTP://x" is "http://x").
  const QString url = foundation::normalizedUrlText(*web);
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (active && !active->isPrivate && BrowserState::isHome(active->url)) {
    co_await navigateTo(*active, url);
    co_return;
  }
  NewTab tab;
  tab.url = url;
  tab.title = foundation::urlHost(*web);
  co_await tabs_->createTab(tab);
}

void VarnelBrowser::tellOfStart(const QString& sentence) {
  // Whoever started the browser may be looking at another window as it comes up, or as it is raised: a
  // message that went by in seconds would be missed, so it stays until they close it or go on.
  startSentence_ = sentence;
  pageMessage_->present(sentence, QString(), {});
}

void VarnelBrowser::wentOnFromStart() {
  // Only the start's sentence goes: a download's message may have taken its place.
  if (!startSentence_.isEmpty() && pageMessage_->shownText() == startSentence_) pageMessage_->dismiss();
  startSentence_.clear();
}

QCoro::Task<void> VarnelBrowser::submit(QString input) {
  const QString text = input.trimmed();
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (text.isEmpty() || !active) co_return;
  if (const std::optional<QString> question = OmniboxSubmit::assistantQuestion(text)) {
    leaveAddressField();
    // The answer shows in the assistant, as it does for every other way of asking.
    handoffs_.assistant->openAi();
    if (!question->isEmpty()) handoffs_.assistant->askAi(*question, active->tabId);
    co_return;
  }
  if (const std::optional<QString> refusal = OmniboxSubmit::refusal(text)) {
    // A path of this machine is no address, nor is a malformed one of the machine or its network, nor one of
    // another scheme; searched, each would tell the engine what the machine holds or hand it the token or
    // password typed with it. What was typed stays where it was typed, to be fixed.
    showSnack(*refusal);
    co_return;
  }
  const OmniboxInputKind kind = OmniboxClassifier::classify(text).kind;
  if (kind == OmniboxInputKind::addressOrSearch || kind == OmniboxInputKind::pathOrSearch) {
    // Nothing is guessed for it, wherever it came from: the address field holds it for the user to choose.
    toolbar_->offerChoice(text);
    co_return;
  }
  const SearchEngine engine = SearchEngineRegistry::resolve(searchEngine_->state());
  const std::optional<NavigationRequest> request = OmniboxSubmit::plan(text, engine);
  if (!request) co_return;
  if (request->query) {
    const CommandIntent intent = CommandIntent::classify(text);
    if (intent.type != CommandIntentType::search && intent.type != CommandIntentType::navigate) {
      leaveAddressField();
      assistant_->runIntent(intent, text);
      co_return;
    }
    co_await runSearch(*active, *request, engine);
    co_return;
  }
  wentOnFromStart();
  co_await navigateTo(*active, request->url, request->displayText, request->title);
}

QCoro::Task<void> VarnelBrowser::searchTyped(QString input) {
  const QString text = input.trimmed();
  const std::optional<BrowserTab> active = tabs_->state().activeTab();
  if (text.isEmpty() || !active) co_return;
  const SearchEngine engine = SearchEngineRegistry::resolve(searchEngine_->state());
  co_await runSearch(*active, OmniboxSubmit::searchPlan(text, engine), engine);
}

QCoro::Task<void> VarnelBrowser::runSearch(BrowserTab active, NavigationRequest request,
                                           SearchEngine engine) {
  const QPointer<VarnelBrowser> self(this);
  wentOnFromStart();
  if (OmniboxSubmit::recordsRecentSearch(active.isPrivate, privacy_->state().recordHistory)) {
    startPageTask(store_->addRecentSearch(*request.query), "Adding a recent search");
  }
  const std::shared_ptr<services::SearchMeasurementService> measurement = measurement_;
  auto ticket = measurement->prepareSearch(active.tabId, engine.id, active.isPrivate, *request.query);
  co_await navigateTo(active, request.url, request.displayText, request.title);
  if (self) {
    co_await measurement->recordSearch(std::move(ticket));
  }
}

QCoro::Task<void> VarnelBrowser::navigateTo(BrowserTab tab, QString url, std::optional<QString> displayText,
                                            std::optional<QString> title) {
  const QPointer<VarnelBrowser> self(this);
  if (!OmniboxSubmit::isNavigable(url)) throw foundation::UserError(foundation::kInvalidWebAddress);
  if (!admitsTabLoad(url)) {
    // The tab stays on its page, and the field shows that page's address again.
    if (tabs_->state().activeTabId == tab.tabId) leaveAddressField();
    throw foundation::UserError(services::kUntrustedCloudListener);
  }
  if (url == BrowserState::kHomeUrl) {
    showHome(tab);
    co_return;
  }
  const QString& id = tab.tabId;
  userActedIn(id);
  state_.tabsAtHome().remove(id);
  const TabManagerState& before = tabs_->state();
  const qsizetype at = before.indexOf(id);
  const QString previousUrl = at >= 0 ? before.tabs.at(at).url : tab.url;
  if (BrowserState::isHome(previousUrl)) leftHome_.insert(id);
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
  const TabWebView* view = pageArea_->view(id);
  if (view && view->isReady() && url != previousUrl) co_return;
  co_await controller->loadUrl(url);
}

void VarnelBrowser::showHome(const BrowserTab& tab) {
  const QString& id = tab.tabId;
  state_.tabsAtHome().insert(id);
  history_.leftPage(id);
  if (const auto controller = controllers_.value(id))
    startPageTask(quietly(controller->stop()), "Stopping a tab sent home");
  TabUpdate update;
  update.url = BrowserState::kHomeUrl;
  update.title = QStringLiteral("New Tab");
  update.isLoading = false;
  update.canGoBack = false;
  update.canGoForward = false;
  addressText_.clear();
  tabs_->updateTab(id, update);
  forgetPopupsOfLeftSite(id, BrowserState::kHomeUrl);
  rebuild();
}

QCoro::Task<bool> VarnelBrowser::goBack(BrowserTab tab) {
  const QPointer<VarnelBrowser> self(this);
  const QString id = tab.tabId;
  if (state_.pendingBackTabs().contains(id)) co_return true;
  if (BrowserState::isHome(tab.url)) co_return false;
  userActedIn(id);
  state_.pendingBackTabs().insert(id);
  bool result = true;
  try {
    const auto controller = controllers_.value(id);
    const TabManagerState& now = tabs_->state();
    if (now.activeTabId == id) {
      switch (backTarget(tab, now)) {
        case BackCascade::Target::page:
          co_await controller->goBack();
          break;
        case BackCascade::Target::home:
          showHome(tab);
          break;
        case BackCascade::Target::opener:
          co_await tabs_->closeTab(id);
          if (self) {
            const std::optional<BrowserTab> active = tabs_->state().activeTab();
            setAddressText(active ? active->url : QString());
          }
          break;
        case BackCascade::Target::none:
          result = false;
          break;
      }
    }
  } catch (const std::exception& error) {
    qWarning().noquote() << "Going back failed:" << error.what();
    if (self) showSnack(QStringLiteral("Couldn’t go back. Please try again."));
  }
  if (self) state_.pendingBackTabs().remove(id);
  co_return result;
}

BackCascade::Target VarnelBrowser::backTarget(const BrowserTab& tab, const TabManagerState& tabs) const {
  BackCascade::Tab facts;
  facts.atHome = BrowserState::isHome(tab.url);
  facts.pageBehind = controllers_.value(tab.tabId) && tab.canGoBack;
  facts.leftHome = leftHome_.contains(tab.tabId);
  facts.hasOpener = tabs.openerFor(tab.tabId).has_value();
  return BackCascade::target(facts);
}

bool VarnelBrowser::offersBack(const TabManagerState& tabs) const {
  const std::optional<BrowserTab> active = tabs.activeTab();
  return tabs.canGoBack() || (active && backTarget(*active, tabs) == BackCascade::Target::home);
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
  page_kit::dressAsPanel(dialog);
  dialog->open();
}

void VarnelBrowser::exitApp() {
  if (exit_) {
    exit_();
    return;
  }
  // The tabs are stored as the program ends (storeAtEnd), so the next start finds them as they were.
  QCoreApplication::quit();
}

void VarnelBrowser::restoreClosedTab() {
  const std::optional<QString> url = state_.takeClosed();
  if (!url) return;
  NewTab tab;
  tab.url = *url;
  tab.title = BrowserState::restoredTitle(*url);
  startPageTask(tabs_->createTab(tab), "Reopening a closed tab");
}

QCoro::Task<void> VarnelBrowser::navigateToPage(PageRequest request) {
  const QPointer<VarnelBrowser> self(this);
  const auto pages = handoffs_.pages;
  const std::optional<QString> chosen = co_await pages->navigateToPage(std::move(request));
  if (!self || !chosen || chosen->isEmpty()) co_return;
  setAddressText(*chosen);
  co_await submit(*chosen);
}

void VarnelBrowser::setAddressText(const QString& text) {
  addressText_ = text;
  rebuild();
}

bool VarnelBrowser::admitsTabLoad(const QString& url) {
  // A search on a cloud on this machine hands its words to whoever holds the cloud's port.
  const std::optional<QUrl> web = foundation::webUrl(url);
  if (!web || services::olvekCloudAdmitsPage(*web)) return true;
  showSnack(services::kUntrustedCloudListener);
  return false;
}

// A command handed to the assistant has done its work in the field: it shows the page's address again
// instead of the command, and the keys go to the page unless what the command opens takes them.
void VarnelBrowser::leaveAddressField() {
  focusOnLoad_.reset();
  if (toolbar_->field()->hasFocus()) focusContent();
  rebuild();
}

// The field keeps what was typed while it goes on to open or search, until the tab changes. The home page's
// search box hands its text over the same way. Text that is told, or that the user chooses for, goes nowhere:
// it stays where it was typed, and the field goes on holding the tab's address, which it shows again once
// the edit ends; a told password is kept nowhere.
void VarnelBrowser::submitAddress(const QString& text) {
  const OmniboxInputKind kind = OmniboxClassifier::classify(text).kind;
  const bool staysWhereTyped = OmniboxSubmit::refusal(text) || kind == OmniboxInputKind::addressOrSearch ||
                               kind == OmniboxInputKind::pathOrSearch;
  if (!staysWhereTyped) holdInField(text);
  startPageTask(submit(text), "Submitting the address field");
}

void VarnelBrowser::searchFromField(const QString& text) {
  holdInField(text);
  startPageTask(searchTyped(text), "Searching the web");
}

void VarnelBrowser::holdInField(const QString& text) {
  addressText_ = text;
  focusOnLoad_ = activeTabId();
  ToolbarInputs inputs = toolbar_->inputs();
  inputs.address = text;
  toolbar_->setInputs(inputs);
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
    startPageTask(navigateTo(s.tabs.at(at), OmniboxSubmit::searchRedirectTarget(url)),
                  "Opening the search page");
  });
}

}  // namespace varnel::browser
