/*
 * Joins the browser screen to its assistant: a panel callback, an omnibox command or a selection
 * comes in, and a question, a research run or an agent task goes out. New text from a panel first
 * passes messages_, which can hold it, and what it lets through returns to sendMessage. The side
 * panel and the sheet are fed from the same state by panelInputs, and updatePanels hands them a
 * fresh copy. Listeners set up in the constructor follow the tabs, the privacy settings and the
 * agent, and drop drafts, grants and transcripts that no longer apply. The browser is held by a
 * guarded pointer that can become null, also while a coroutine waits.
 */
#include "varnel/browser/page/browser_assistant.h"

#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/browser/agent/assistant_permission_controller.h"
#include "varnel/browser/form_assistant/local_form_assistant.h"
#include "varnel/browser/page/browser_automation.h"
#include "varnel/browser/page/olvek_search_page.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/restock_reminder_saver.h"
#include "varnel/browser/widgets/ai_privacy_notice.h"
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"
#include "varnel/browser/widgets/assistant/answer_resources.h"
#include "varnel/browser/widgets/assistant/assistant_panel_header.h"
#include "varnel/browser/widgets/assistant/assistant_permission_host.h"
#include "varnel/browser/widgets/assistant/assistant_permission_sheet.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel/security/agent_audit_store.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/tts_service.h"
#include "varnel/services/varnel_api.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/page_stack.h"
#include "varnel_design/kit/sheet_overlay.h"

#include <QMessageBox>
#include <QPushButton>

namespace varnel::browser {

namespace {

// Takes its arguments by value because it is spawned and outlives the call that started it; the
// shared pointer keeps the service alive until the reading ends.
QCoro::Task<void> speakIfAsked(std::shared_ptr<services::TtsService> tts, QString answer,
                               QString utteranceId) {
  // The settings are read only after this wait, so the choice rests on the service's state once it
  // is ready, not on what it held before.
  co_await tts->ready();
  if (!tts->state().settings.autoSpeak) co_return;
  co_await tts->speak(std::move(answer), std::move(utteranceId));
}

// The account and the safety records are read when a request needs them: reading them starts their
// loading, which a browser that never asks has no reason to do.
AssistantServices servicesOf(foundation::ProviderContainer& container,
                             std::function<QString(const QString& tabId)> lastAnswerId) {
  // The functions below hold the container by reference, so it must outlive the assistant that
  // gets these services.
  AssistantServices services;
  services.conversations = container.read(app::tabAiProvider);
  // Keeps the notifier and not its state, so each request sees the settings of its own moment.
  services.privacy = [privacy = container.read(app::privacySettingsProvider)] { return privacy->state(); };
  services.newCloudClient = [&container] {
    return std::make_shared<services::OlvekCloudClient>(container.read(services::guestManagerProvider));
  };
  services.backend = [&container]() { return container.future(services::varnelApiProvider); };
  services.providerId = [provider = container.read(app::aiProviderIdProvider)] { return provider->state(); };
  services.audit = [&container](QString tool, QString decision, QString category, bool confirmed,
                                std::optional<bool> success) {
    return container.read(security::agentAuditStoreProvider)
        ->record(std::move(tool), std::move(decision), std::move(category), confirmed, success);
  };
  services.speakFinishedAnswer = [&container, lastAnswerId = std::move(lastAnswerId)](QString tabId,
                                                                                      QString answer) {
    // The id is worked out here, while the arguments are built, and not after the wait for the
    // speech service: a message that arrives during that wait cannot move it to another answer.
    foundation::spawn(
        speakIfAsked(container.read(services::ttsServiceProvider), std::move(answer), lastAnswerId(tabId)),
        QStringLiteral("Reading an answer aloud"));
  };
  return services;
}

}  // namespace

// The links built in the initialiser list get lambdas that capture this, and some reach members
// that are built later, as updatePanels reaches assistant_; none may run before construction is
// over. conversations_ has to stay declared ahead of agentChat_, which is handed it.
BrowserAssistant::BrowserAssistant(VarnelBrowser& browser, foundation::ProviderContainer& container)
    : browser_(&browser),
      container_(container),
      privacy_(container.read(app::privacySettingsProvider)),
      conversations_(container.read(app::tabAiProvider)),
      uiChrome_(container.read(app::uiChromeProvider)),
      agentChat_({conversations_, container.read(app::agentProvider),
                  [tabs = container.read(tabManagerProvider)] { return tabs->state(); },
                  [this] { return mounted(); }, [this](const QString& text) { showNotice(text); },
                  [this] { return browser_ ? browser_->agentTaskTabId() : std::nullopt; },
                  [this] { updatePanels(); }, [this] { return taskPageSecrets(); },
                  [&container] { return container.read(services::guestManagerProvider); }}),
      messages_(
          {container.read(app::agentProvider), [this] { return messagePage(); },
           [this](const MessageCheck::Message& message, bool asTyped) { sendMessage(message, asTyped); },
           [this] {
             // Looking at the tabs now records the held page's address and loading state at once.
             // Without this first sighting the next tab change would only set the starting point,
             // and a move away from the page would go unnoticed.
             watchHeldMessagePage(tabs());
             updatePanels();
           }}),
      assistant_(*this, servicesOf(container, [this](const QString& tabId) { return lastAnswerId(tabId); })),
      lastPrivacy_(privacy_->state()) {
  // The snapshots are taken before listening starts, so the first change is compared with the tabs
  // as they stood here and not with an empty state.
  const TabManagerPtr tabManager = container.read(tabManagerProvider);
  lastTabs_ = tabManager->state();
  lastActiveTabId_ = lastTabs_.activeTabId;
  subscriptions_.push_back(tabManager->listen([this](const TabManagerState& tabs) { onTabsChanged(tabs); }));
  subscriptions_.push_back(
      privacy_->listen([this](const PrivacySettings& settings) { onPrivacyChanged(settings); }));
  subscriptions_.push_back(container.read(app::agentProvider)->listen([this](const AgentState& state) {
    // Both links take the new agent state before the panels are refreshed, since panelInputs reads
    // the shown conversation and the held texts from them.
    agentChat_.syncTranscript(state);
    messages_.agentChanged(state);
    updatePanels();
  }));
}

BrowserAssistant::~BrowserAssistant() {
  // The sheet is built on the browser's window and not as a child of this object, so it is let go
  // here. A sheet that is already deleted reads as null.
  if (sheet_) sheet_->deleteLater();
}

void BrowserAssistant::openAi() {
  if (!browser_) return;
  // A width of exactly kWideFrom already counts as wide and uses the side panel.
  if (browser_->width() >= VarnelBrowser::kWideFrom) {
    // toggleAi flips the panel, so it is called only while the panel is closed; a repeated openAi
    // would otherwise shut it.
    if (!uiChrome_->state().aiPanelOpen) uiChrome_->toggleAi();
    return;
  }
  openMobileAi();
}

void BrowserAssistant::openMobileAi() {
  // A sheet that is already open stays as it is, with whatever is typed in it.
  if (!browser_ || sheet_) return;
  sheetPanel_ = newPanel(
      true, browser_->width(),
      [this] {
        // Dismissing clears no pointers itself; closeSheet does that when the sheet reports it has
        // closed.
        if (sheet_) sheet_->dismiss();
      },
      nullptr);
  // The agent's permission prompts for the sheet's conversation show over the panel, as in the side panel.
  sheetHost_ = new AssistantPermissionHost(container_.read(assistantPermissionProvider),
                                           sheetPanel_->inputs().conversationTabId, sheetPanel_, nullptr);
  sheet_ = new design::BottomSheet(browser_->window(), sheetHost_);
  sheet_->setObjectName(QStringLiteral("assistant-sheet"));
  sheet_->setDragHandle(sheetPanel_->header()->dragHandle());
  connect(sheet_, &design::SheetOverlay::closed, this, &BrowserAssistant::closeSheet);
  sheet_->open();
}

void BrowserAssistant::openAiForAgent() {
  // Noted before openAi, so that only a sheet this call brought up gets a guard. A sheet the user
  // already had open is left alone, and with the side panel there is no sheet to guard.
  const bool open = sheet_ != nullptr;
  openAi();
  if (sheet_ && !open) new SurfaceGuard(sheet_);
}

// Closing the sheet drops what was typed in it and answers a pending agent prompt no.
void BrowserAssistant::closeSheet() {
  draft_.reset();
  // The pointers are cleared at once although the sheet is deleted later by the event loop, so
  // mobileAiOpen answers false and openMobileAi can build a new sheet in the meantime.
  if (sheet_) sheet_->deleteLater();
  sheet_ = nullptr;
  sheetHost_ = nullptr;
  sheetPanel_ = nullptr;
  container_.read(assistantPermissionProvider)->cancel();
}

void BrowserAssistant::panelClosed() { draft_.reset(); }

// Goes straight to the page assistant without passing messages_. The panel's retry comes this way,
// while newly written text goes through messages_.send.
void BrowserAssistant::askAi(const QString& text, const QString& tabId) {
  AskOptions options;
  options.conversationTabId = tabId;
  foundation::spawn(assistant_.askAi(text, std::move(options)), QStringLiteral("Asking the assistant"));
}

void BrowserAssistant::askAboutSelection(const QString& question, const QString& selectedText,
                                         const QString& tabId) {
  AskOptions options;
  options.allowActions = false;
  options.conversationTabId = tabId;
  options.selectedText = selectedText;
  foundation::spawn(assistant_.askAi(question, std::move(options)),
                    QStringLiteral("Asking about the selection"));
}

void BrowserAssistant::openAiDraft(const QString& text) {
  // Set before openAi, because a sheet opened there builds its first inputs from draft_. A panel
  // that was already open gets the draft from updatePanels at the end.
  draft_ = text;
  // Raised on each call, so the same text offered twice still gives different inputs: "abc" as
  // version 1, then "abc" as version 2.
  ++draftVersion_;
  openAi();
  updatePanels();
}

void BrowserAssistant::runIntent(const CommandIntent& intent, const QString& text) {
  // An intent without a payload falls back to the whole command text.
  const QString payload = intent.payload.value_or(text);
  switch (intent.type) {
    case CommandIntentType::ask:
    case CommandIntentType::code:
      openAi();
      foundation::spawn(assistant_.askAi(payload), QStringLiteral("Asking the assistant"));
      break;
    case CommandIntentType::research:
      openAi();
      foundation::spawn(assistant_.doResearch(payload), QStringLiteral("Researching"));
      break;
    case CommandIntentType::agent:
      // An agent task needs a tab for its conversation; with no active tab the command does
      // nothing and the assistant stays closed.
      if (const std::optional<BrowserTab> active = tabs().activeTab()) {
        openAi();
        startBrowserAgent(payload.trimmed(), active->tabId);
      }
      break;
    case CommandIntentType::workspace:
      uiChrome_->toggleDevTools();
      uiChrome_->setDevToolsTab(kWorkspaceTab);
      break;
    case CommandIntentType::translate:
      openAi();
      foundation::spawn(assistant_.askAi(QStringLiteral("Translate this page into English.")),
                        QStringLiteral("Asking the assistant"));
      break;
    case CommandIntentType::navigate:
    case CommandIntentType::search:
      break;
  }
}

void BrowserAssistant::openOlvekSearch(const QString& query) {
  if (!browser_) return;
  const QPointer<design::PageStack> stack = design::PageStack::of(browser_);
  const std::optional<BrowserTab> origin = tabs().activeTab();
  if (!stack || !origin) return;
  OlvekSearchPage::Callbacks callbacks;
  // A result opens in the tab the search was started from, while that tab is still there.
  callbacks.openUrl = [browser = browser_, tabManager = container_.read(tabManagerProvider),
                       originId = origin->tabId](QString url) {
    // The tab is looked up again by id at the moment of the click, because its position and
    // address may have changed since the search page opened.
    const TabManagerState& tabs = tabManager->state();
    const qsizetype at = tabs.indexOf(originId);
    if (!browser || at < 0) return;
    startPageTask(browser->navigateTo(tabs.tabs.at(at), url), "Opening a search result");
  };
  callbacks.followUp = [this](QString text) {
    openAi();
    foundation::spawn(assistant_.askAi(text), QStringLiteral("Asking the assistant"));
  };
  callbacks.newCloudClient = [&container = container_] {
    return std::make_shared<services::OlvekCloudClient>(container.read(services::guestManagerProvider));
  };
  // The back callback must name the page but is handed over before the page exists. The shared
  // pointer starts out null and is filled right after construction; the guarded pointer inside
  // turns null again if the page is deleted first, and back then does nothing.
  const auto shown = std::make_shared<QPointer<OlvekSearchPage>>();
  callbacks.back = [stack, shown] {
    if (stack && *shown) stack->close(*shown);
  };
  auto* page = new OlvekSearchPage(query, std::move(callbacks));
  *shown = page;
  foundation::spawn(stack->push(page), QStringLiteral("Showing the search page"));
}

AssistantPanelCallbacks BrowserAssistant::panelCallbacks(const QString& tabId, std::function<void()> close) {
  AssistantPanelCallbacks callbacks;
  callbacks.close = std::move(close);
  callbacks.retry = [this, tabId](QString text) { askAi(text, tabId); };
  callbacks.agentTask = [this, tabId](QString text) {
    messages_.send({text, tabId, MessageCheck::Route::task});
  };
  callbacks.taskReply = [this](QString text) { return agentChat_.resumeWithReply(text); };
  callbacks.continueAfterLogin = [this] { agentChat_.resumeAfterLogin(); };
  callbacks.typeReplyWhereClicked = [this](std::optional<QString> text, std::function<bool()> shown,
                                           std::function<void(const QString& why)> refused) {
    if (browser_)
      browser_->agentRuntime().typeReplyWhereClicked(std::move(text), std::move(shown), std::move(refused));
  };
  callbacks.sendHeldReply = [this] { agentChat_.sendHeldReply(); };
  callbacks.takeHeldReply = [this] { return agentChat_.takeHeldReply(); };
  callbacks.ask = [this, tabId](QString text, QList<AssistantAttachment> attachments) {
    // A message carries its attachments as a JSON array; without attachments the array is empty,
    // not null. sendMessage passes it on unchanged.
    foundation::Json files = foundation::Json::array();
    for (const AssistantAttachment& attachment : attachments) files.push_back(attachment.toMap());
    messages_.send({text, tabId, MessageCheck::Route::ask, files});
  };
  callbacks.sendHeldMessage = [this] { messages_.sendHeld(); };
  callbacks.takeHeldMessage = [this] { return messages_.takeHeld(); };
  callbacks.typeMessageWhereClicked = [this](std::optional<QString> text, std::function<bool()> shown,
                                             std::function<void(const QString& why)> refused) {
    typeMessageWhereClicked(std::move(text), std::move(shown), std::move(refused));
  };
  callbacks.readMessages = [this, tabId] { return transcript_.read(tabId, conversations_->stateFor(tabId)); };
  callbacks.saveRestockReminder = [this, tabId](agent::RestockReminderRequest request) {
    return saveRestockReminder(std::move(request), tabId);
  };
  return callbacks;
}

QCoro::Task<QString> BrowserAssistant::saveRestockReminder(agent::RestockReminderRequest request,
                                                           QString tabId) {
  if (!browser_)
    throw foundation::StateError(QStringLiteral("Choose an exact product page in regular browsing."));
  // The check owns all it uses and does not capture this, so it can still be asked while the save
  // waits, even if the assistant is gone by then.
  RestockReminderSaver::IsRegular isRegular = [browser = browser_, tabs = container_.read(tabManagerProvider),
                                               tabId] {
    const TabManagerState state = tabs->state();
    const qsizetype at = state.indexOf(tabId);
    const std::optional<BrowserTab> active = state.activeTab();
    // The conversation's tab and the active tab must both be regular. With a regular conversation
    // tab and a private active one the answer is false, as it is when the conversation's tab was
    // closed or no tab is active.
    return browser && at >= 0 && !state.tabs.at(at).isPrivate && active && !active->isPrivate;
  };
  // The runner is held weakly, so a waiting save does not keep it alive after its owner lets go.
  RestockReminderSaver::CheckWatch check =
      [runner = std::weak_ptr<services::BrowserAutomationRunner>(browser_->automation().background())](
          QString id) -> QCoro::Task<services::AutomationRef<services::AutomationWatch>> {
    // A local of the coroutine, so the runner lives until checkWatch has finished; nothing is read
    // from the closure after that wait.
    const auto self = runner.lock();
    if (!self) throw foundation::StateError(QStringLiteral("The automation runner was disposed."));
    co_return co_await self->checkWatch(std::move(id));
  };
  const auto store = container_.read(services::browserAutomationStoreProvider);
  co_return co_await RestockReminderSaver::save(std::move(request), std::move(isRegular), store,
                                                std::move(check));
}

// Side panel and sheet differ only in isSheet and width. The other fields come from shared state,
// so a draft or a held message shows in whichever panel is open.
AssistantPanelInputs BrowserAssistant::panelInputs(bool isSheet, int width) const {
  AssistantPanelInputs inputs;
  inputs.isSheet = isSheet;
  inputs.width = width;
  inputs.isAsking = assistant_.aiBusy();
  inputs.conversationTabId = agentChat_.assistantTabId();
  inputs.reviewedDraft = draft_;
  inputs.reviewedDraftVersion = draftVersion_;
  inputs.heldReply = agentChat_.heldReply();
  inputs.typeInEnded = agentChat_.typeInEnded();
  inputs.heldMessage = messages_.held();
  inputs.heldMessageTypeInEnded = messages_.typeInEnded();
  return inputs;
}

AIPanelV2* BrowserAssistant::newPanel(bool isSheet, int width, std::function<void()> close, QWidget* parent) {
  // Callbacks and inputs take the conversation from this one snapshot, so text goes to the
  // conversation on show. Without a conversation the callbacks get an empty tab id. The browser
  // must still exist when this is called.
  const AssistantPanelInputs inputs = panelInputs(isSheet, width);
  return new AIPanelV2(container_,
                       panelCallbacks(inputs.conversationTabId.value_or(QString()), std::move(close)), inputs,
                       browser_->assistantPanelEnvironment(), parent);
}

void BrowserAssistant::updatePanels() {
  if (!browser_) return;
  if (AIPanelV2* side = browser_->assistantPanel()) updatePanel(*side, browser_->sidePanel()->width());
  if (sheetPanel_) {
    updatePanel(*sheetPanel_, sheetPanel_->width());
    // Comes after updatePanel, so the host reads the conversation the panel has just been given
    // and the agent's prompts follow it.
    if (sheetHost_) sheetHost_->setTabId(sheetPanel_->inputs().conversationTabId);
  }
}

// The callbacks name the conversation's tab: a panel that moves to another conversation takes new ones.
void BrowserAssistant::updatePanel(AIPanelV2& panel, int width) {
  const AssistantPanelInputs inputs = panelInputs(panel.inputs().isSheet, width);
  // Compared before setInputs, while the panel still names its old conversation. When it moves
  // from tab a to tab b, the callbacks are rebuilt for b and only close is carried over, since
  // that belongs to the widget holding the panel and not to the conversation.
  if (inputs.conversationTabId != panel.inputs().conversationTabId)
    panel.setCallbacks(panelCallbacks(inputs.conversationTabId.value_or(QString()), panel.callbacks().close));
  panel.setInputs(inputs);
}

bool BrowserAssistant::mounted() const { return browser_ != nullptr; }

QCoro::Task<AiPageSecrets> BrowserAssistant::taskPageSecrets() {
  if (!browser_) co_return AiPageSecrets::unknown();
  co_return co_await browser_->agentRuntime().taskPageSecrets();
}

QCoro::Task<MessageCheck::Page> BrowserAssistant::messagePage() {
  MessageCheck::Page shown;
  if (!browser_) co_return shown;
  const QPointer<VarnelBrowser> browser = browser_;
  // After this wait only locals of the coroutine are used, so nothing is read from the assistant
  // once it resumes.
  const BrowserAgentRuntime::MessagePage page = co_await browser->agentRuntime().markMessagePage();
  shown.tabId = page.tabId;
  shown.document = page.document;
  shown.secrets = page.secrets;
  co_return shown;
}

void BrowserAssistant::sendMessage(const MessageCheck::Message& message, bool asTyped) {
  if (message.route == MessageCheck::Route::task) {
    // startBrowserAgent has no parameter to say that the text goes as typed, so a message with
    // that mark is handed to the browser's startAgentTask directly.
    if (!asTyped) {
      startBrowserAgent(message.text, message.tabId);
    } else if (browser_) {
      browser_->startAgentTask(message.text, message.tabId, true);
    }
    return;
  }
  AskOptions options;
  options.conversationTabId = message.tabId;
  options.attachments = message.attachments;
  options.asTyped = asTyped;
  foundation::spawn(assistant_.askAi(message.text, std::move(options)),
                    QStringLiteral("Asking the assistant"));
}

void BrowserAssistant::typeMessageWhereClicked(std::optional<QString> text, std::function<bool()> shown,
                                               std::function<void(const QString& why)> refused) {
  const std::optional<MessageCheck::Page> page = messages_.heldPage();
  // This copy is what stands compares with later. If "hello" is held now and "bye" by the time of
  // the click, or nothing at all, the request no longer stands; the same goes once typing in has
  // ended.
  const std::optional<QString> held = messages_.held();
  if (!browser_ || !page || !held) return;
  BrowserAgentRuntime::HeldMessagePage where;
  where.tabId = *page->tabId;
  where.document = page->document;
  where.shown = std::move(shown);
  where.refused = std::move(refused);
  where.stands = [this, held] { return messages_.held() == held && !messages_.typeInEnded(); };
  where.typed = [this] {
    // The text is in the page now, so the message is taken out of messages_ before the notice says
    // it was not sent.
    messages_.takeHeld();
    showNotice(kMessageTypedIntoThePage);
  };
  where.ended = [this](const QString& why) { messages_.endTypeIn(why); };
  browser_->agentRuntime().typeMessageWhereClicked(std::move(text), std::move(where));
}

TabManagerState BrowserAssistant::tabs() const { return container_.read(tabManagerProvider)->state(); }

void BrowserAssistant::showNotice(const QString& text) {
  if (browser_) browser_->showSnack(text);
}

QCoro::Task<bool> BrowserAssistant::ensureAiConsent(security::AiTransferKind kind) {
  // Without a browser there is nowhere to show the notice, so the answer is no consent.
  if (!browser_) co_return false;
  AiPrivacyNotice::Request request;
  request.kind = kind;
  co_return co_await AiPrivacyNotice::ensure(browser_, container_, request);
}

// Gives three answers: true for the allow button, false for the cancel button, and no value when
// the browser or the dialog is gone or neither button was clicked.
QCoro::Task<std::optional<bool>> BrowserAssistant::confirmPrivateAi() {
  if (!browser_) co_return std::nullopt;
  QPointer<QMessageBox> dialog = new QMessageBox(browser_);
  dialog->setObjectName(QStringLiteral("private-ai-dialog"));
  dialog->setWindowTitle(kPrivateTitle);
  dialog->setText(kPrivateTitle);
  dialog->setInformativeText(kPrivateText);
  dialog->setTextFormat(Qt::PlainText);
  QPushButton* cancel = dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* allow = dialog->addButton(QStringLiteral("Allow for this tab"), QMessageBox::AcceptRole);
  cancel->setObjectName(QStringLiteral("private-ai-cancel"));
  allow->setObjectName(QStringLiteral("private-ai-allow"));
  dialog->setDefaultButton(allow);
  page_kit::dressAsPanel(dialog);
  co_await design::openDialog(dialog);
  // The dialog is a child of the browser and can be deleted with it during the wait. The guarded
  // pointer is tested first, because the button pointers are of no use after that.
  if (!dialog) co_return std::nullopt;
  const QAbstractButton* clicked = dialog->clickedButton();
  dialog->deleteLater();
  if (clicked == allow) co_return true;
  if (clicked == cancel) co_return false;
  co_return std::nullopt;
}

QString BrowserAssistant::lastAnswerId(const QString& tabId) {
  // Reads through transcript_, as the panel's readMessages does, so the id is derived from the
  // same messages the panel gets. An empty conversation gives an empty id.
  const QList<AIMessage> messages = transcript_.read(tabId, conversations_->stateFor(tabId));
  return messages.isEmpty() ? QString() : answerUtteranceId(messages.last());
}

QCoro::Task<std::optional<QString>> BrowserAssistant::evaluateJsOnTab(QString tabId, QString script) {
  if (!browser_) co_return std::nullopt;
  co_return co_await browser_->evaluateJsOnTab(std::move(tabId), std::move(script));
}

QCoro::Task<bool> BrowserAssistant::handleLocalFormRequest(QString text, BrowserTab tab) {
  if (!browser_) co_return false;
  co_return co_await browser_->formAssistant().handleLocalFormRequest(std::move(text), std::move(tab));
}

bool BrowserAssistant::handleAgentUserReply(const QString& text) { return agentChat_.handleUserReply(text); }

void BrowserAssistant::startBrowserAgent(const QString& text, const QString& conversationTabId) {
  if (browser_) browser_->handoffs().agent->startBrowserAgent(text, conversationTabId);
}

void BrowserAssistant::assistantRequestStarted(const QString& conversationTabId) {
  agentChat_.assistantRequestStarted(conversationTabId);
}

bool BrowserAssistant::agentResearchOnly() const { return agentChat_.researchOnly(); }

void BrowserAssistant::onTabsChanged(const TabManagerState& tabs) {
  // Only a change of the active tab drops the draft; a change within the same tab, such as a new
  // address, keeps it.
  if (tabs.activeTabId != lastActiveTabId_) draft_.reset();
  lastActiveTabId_ = tabs.activeTabId;
  // The ids are collected first and forgotten in one call, so the set of private tabs is not
  // altered while it is walked.
  QList<QString> closed;
  for (const QString& id : assistant_.privateAiTabs()) {
    if (tabs.indexOf(id) < 0) closed.append(id);
  }
  assistant_.forgetTabs(closed);
  // Closed tabs are found by comparing the previous list with the new one: with a, b, c before and
  // a, c now, the transcript of b is forgotten. lastTabs_ may therefore be replaced only after
  // this loop.
  for (const BrowserTab& tab : lastTabs_.tabs) {
    if (tabs.indexOf(tab.tabId) < 0) transcript_.forget(tab.tabId);
  }
  lastTabs_ = tabs;
  watchHeldMessagePage(tabs);
}

void BrowserAssistant::watchHeldMessagePage(const TabManagerState& tabs) {
  const std::optional<MessageCheck::Page> page = messages_.heldPage();
  // Gives -1 when no page is held, when typing in has ended or when the tab was closed; the record
  // is then dropped, so a later message starts afresh.
  const qsizetype at = page && !messages_.typeInEnded() ? tabs.indexOf(*page->tabId) : -1;
  if (at < 0) {
    heldMessageTab_.reset();
    return;
  }
  const BrowserTab& tab = tabs.tabs.at(at);
  const HeldMessageTab seen{page->document, tab.url, tab.isLoading};
  // The first sighting of a document only sets the starting point. With d1 at /a and not loading
  // on record, d1 at /a and loading counts as a move, and so does d1 at /b; a sighting of d2 does
  // not, as it belongs to another held message. A move is only a reason to look, since a document
  // can change its own address and stay the same.
  const bool moved = heldMessageTab_ && heldMessageTab_->document == seen.document &&
                     (heldMessageTab_->url != seen.url || heldMessageTab_->loading != seen.loading);
  heldMessageTab_ = seen;
  if (moved) {
    foundation::spawn(checkHeldMessagePage(tab.tabId, seen.document),
                      QStringLiteral("Checking the page a held message was written beside"));
  }
}

QCoro::Task<void> BrowserAssistant::checkHeldMessagePage(QString tabId, QString document) {
  if (!browser_) co_return;
  // Taken before the wait and tested first after it, because the assistant may be destroyed
  // meanwhile and messages_ must not be touched then.
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const bool same = co_await browser_->agentRuntime().showsMessagePage(tabId, document);
  if (!alive || same) co_return;
  // Read again after the wait: the message may have been sent, taken back or replaced by one from
  // another document, and the result for the old document must not end the new one's typing in.
  const std::optional<MessageCheck::Page> page = messages_.heldPage();
  if (!page || page->document != document || messages_.typeInEnded()) co_return;
  messages_.endTypeIn(BrowserAgentRuntime::kPageLeft);
}

void BrowserAssistant::onPrivacyChanged(const PrivacySettings& settings) {
  const PrivacySettings previous = lastPrivacy_;
  // Replaced before the calls below, so a further change they might bring about is compared with
  // these settings and not with the older ones.
  lastPrivacy_ = settings;
  // Only a switch from on to off counts. Turning sharePageContext off clears the sources; turning
  // it on, or changing an unrelated setting, leaves them.
  const bool sharingEnded = (previous.cloudAiEnabled && !settings.cloudAiEnabled) ||
                            (previous.sharePageContext && !settings.sharePageContext) ||
                            (previous.shareBrowsingContext && !settings.shareBrowsingContext);
  if (sharingEnded) agentChat_.clearSources();
  // Goes on only when private AI was allowed and now is not. The grants are withdrawn first, then
  // the conversations of private tabs are cancelled; those of regular tabs carry on.
  if (!previous.allowPrivateAi || settings.allowPrivateAi) return;
  assistant_.revokePrivateAi();
  for (const BrowserTab& tab : tabs().tabs) {
    if (tab.isPrivate) conversations_->cancel(tab.tabId);
  }
}

}  // namespace varnel::browser
