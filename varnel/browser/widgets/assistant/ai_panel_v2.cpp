/*
 * Builds the assistant panel and keeps it in step with the conversation, the agent's task, the
 * account and the tabs. Changes in these ask for a redraw through scheduleRefresh(), and refresh()
 * then reads the state afresh and hands it to the body, the message list, the strips and the
 * composer. User actions go the other way, through planSend() or planRetry() to the callbacks. The
 * draft belongs to one account and one tab, and draftGeneration_ voids work begun for an earlier
 * draft. Coroutines hold the panel as a QPointer, since it may be gone after a wait.
 */
#include "varnel/browser/widgets/assistant/ai_panel_v2.h"

#include "foundation/async/spawn.h"
#include "foundation/utf8.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/preference_source_provider.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/app/tab_ai_state_holder.h"
#include "varnel/browser/widgets/ai_privacy_notice.h"
#include "varnel/browser/widgets/assistant/action_chip.h"
#include "varnel/browser/widgets/assistant/ai_tab_context_selector.h"
#include "varnel/browser/widgets/assistant/answer_resources.h"
#include "varnel/browser/widgets/assistant/assistant_answer.h"
#include "varnel/browser/widgets/assistant/assistant_composer.h"
#include "varnel/browser/widgets/assistant/assistant_panel_header.h"
#include "varnel/browser/widgets/assistant/assistant_send_rules.h"
#include "varnel/browser/widgets/assistant/phase_indicator.h"
#include "varnel/browser/widgets/assistant/phase_spinner.h"
#include "varnel/browser/widgets/assistant/resource_sheet.h"
#include "varnel/browser/widgets/assistant/task_progress_card.h"
#include "varnel/browser/widgets/assistant/user_bubble.h"
#include "varnel/browser/widgets/assistant/wrapping_row.h"
#include "varnel/browser/widgets/assistant_sign_in_card.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/services/favicon_cache.h"
#include "varnel/services/guest_manager.h"
#include "varnel/services/olvek_cloud_client.h"
#include "varnel/services/speech_service.h"
#include "varnel/services/tts_service.h"
#include "varnel_design/icons/browser_icon.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/open_dialog.h"
#include "varnel_design/kit/return_keys.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_platform/clipboard.h"
#include "varnel_platform/known_folders.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace varnel::browser {

namespace {

// The least time between two redraws that scheduleRefresh() starts, about one frame at 60 Hz.
constexpr std::chrono::milliseconds kFrame{16};

// The utterance being read aloud, if any.
std::optional<QString> speakingId(const services::TtsState& state) {
  return state.speaking ? state.speakingMessageId : std::nullopt;
}

const QString kAcceptedFilter = QStringLiteral(
    "Documents (*.pdf *.txt *.md *.json *.csv *.png *.jpg *.jpeg *.webp *.html *.dart *.py *.js *.ts *.doc "
    "*.docx)");

// The file picker used when the environment brings none. It gives no path when the user cancels or
// when the dialog was destroyed during the wait.
QCoro::Task<std::optional<QString>> pickWithDialog(QWidget* parent) {
  // Where the keys were: the picker, a window of its own, takes them until it is gone.
  const QPointer<QWidget> window = parent->window();
  const QPointer<QWidget> focused = window->focusWidget();
  auto* dialog = new QFileDialog(parent);
  // The dialog has to survive its own closing, because the selected files are read from it after
  // the wait; it is deleted by hand below.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(kAcceptedFilter);
  dialog->setDirectory(platform::pickerStartFolder(platform::PickerFolder::documents));
  // The dialog is a child of the panel and dies with it, which may happen while the picker is
  // open. The guard is then null, and deleting null does nothing.
  QPointer<QFileDialog> guard = dialog;
  const int code = co_await design::openDialog(dialog);
  std::optional<QString> path;
  if (guard && code == QDialog::Accepted && !guard->selectedFiles().isEmpty())
    path = guard->selectedFiles().first();
  // At once, with the list of names its field may still show: while such a list is open, the widgets pay
  // no heed to the browser's window getting the keys back.
  delete guard.data();
  if (window) design::returnKeys(window, focused);
  co_return path;
}

// Chooses between text recognition in the cloud and plain decoding in runPickFile(). The name must
// already be in lower case: "scan.PNG" would not match, "scan.png" does.
bool isRecognizedImageOrPdf(const QString& lowerName) {
  for (const char* ending : {".png", ".jpg", ".jpeg", ".webp", ".pdf"}) {
    if (lowerName.endsWith(QLatin1String(ending))) return true;
  }
  return false;
}

ActionChip* suggestionChip(const QString& label, QWidget* parent, std::function<void(QString)> send) {
  auto* chip = new ActionChip(label, parent);
  // The size of the follow-ups under an answer: both fit side by side in the narrowest panel.
  chip->setFont(design::TextScale::font(parent, 13, QFont::Normal));
  QObject::connect(chip, &QAbstractButton::clicked, parent, [label, send = std::move(send)] { send(label); });
  return chip;
}

}  // namespace

AIPanelV2::AIPanelV2(foundation::ProviderContainer& container, AssistantPanelCallbacks callbacks,
                     AssistantPanelInputs inputs, AssistantPanelEnvironment environment, QWidget* parent)
    : QWidget(parent),
      container_(container),
      callbacks_(std::move(callbacks)),
      inputs_(std::move(inputs)),
      environment_(std::move(environment)),
      tabs_(container.read(tabManagerProvider)),
      agent_(container.read(app::agentProvider)),
      tabAi_(container.read(app::tabAiProvider)),
      tts_(container.read(services::ttsServiceProvider)),
      refreshTimer_(new QTimer(this)),
      scrollRest_(new QTimer(this)) {
  setObjectName(QStringLiteral("assistant-panel-surface"));
  // An injected cache comes first. Otherwise the container's cache is borrowed as a plain pointer,
  // so the panel does not keep it alive.
  favicons_ =
      environment_.favicons ? environment_.favicons : container.read(services::faviconCacheProvider).get();
  if (!environment_.pickFile) environment_.pickFile = pickWithDialog;
  refreshTimer_->setSingleShot(true);
  connect(refreshTimer_, &QTimer::timeout, this, &AIPanelV2::refresh);
  scrollRest_->setSingleShot(true);
  scrollRest_->setInterval(150);
  // Runs once the user's scrolling has rested for 150 ms. Following resumes only if the list came
  // to rest less than kFollowSlack from its end; otherwise new content leaves the view where it
  // is.
  connect(scrollRest_, &QTimer::timeout, this, [this] {
    const QScrollBar* bar = list_->verticalScrollBar();
    followBottom_ = bar->maximum() - bar->value() < kFollowSlack;
  });

  const auto account = guests();
  draftAccount_ = account;
  draftAccountVersion_ = account->sessionVersion();
  // Another manager or another session version means the draft was written under a different
  // session, so it is thrown away. A notification with both unchanged, such as a new guest message
  // count, only redraws.
  subscriptions_.push_back(account->listen([this] {
    const auto current = guests();
    if (current == draftAccount_.lock() && current->sessionVersion() == draftAccountVersion_) {
      scheduleRefresh();
      return;
    }
    draftAccount_ = current;
    draftAccountVersion_ = current->sessionVersion();
    clearDraftAndRefresh();
  }));
  subscriptions_.push_back(agent_->listen([this](const AgentState&) { scheduleRefresh(); }));
  subscriptions_.push_back(tabs_->listen([this](const TabManagerState&) { scheduleRefresh(); }));
  // Speech changes touch nothing but the marks on the answers, so they skip the full refresh.
  subscriptions_.push_back(tts_->listen([this](const services::TtsState&) { showSpeaking(); }));
  // The order matters: applyReviewedDraft() writes into the composer that buildLayout() creates,
  // and refresh() needs both the widgets and the conversation holder.
  buildLayout();
  watchConversation();
  applyReviewedDraft();
  refresh();
}

AIPanelV2::~AIPanelV2() {
  // QPointers to the panel are cleared only in the base class destructors, after this body.
  // Raising the generation first makes a pending runPickFile() see its draft as outdated, even if
  // cancel() resumes it at once.
  ++draftGeneration_;
  if (uploadClient_) uploadClient_->cancel();
}

// Read from the container at each use rather than kept, so that a replaced manager is noticed;
// checkDraftAccount() compares the result with the one the draft began under.
std::shared_ptr<services::GuestManager> AIPanelV2::guests() const {
  return container_.read(services::guestManagerProvider);
}

void AIPanelV2::buildLayout() {
  column_ = new QVBoxLayout(this);
  // The docked panel leaves one pixel free on the left for the edge line that paintEvent() draws;
  // the sheet has no such line.
  column_->setContentsMargins(inputs_.isSheet ? 0 : 1, 0, 0, 0);
  column_->setSpacing(0);
  // The menu gets a function instead of a finished list, so its items reflect the session, the
  // task and the switches at the moment the header asks for them.
  header_ = new AssistantPanelHeader(inputs_.isSheet, [this] {
    return panelMenuItems({.signedIn = guests()->isAuthenticated(),
                           .agentMode = agentMode_,
                           .agentRunning = agent_->state().isRunning,
                           .busy = busy(),
                           .spokenAnswers = tts_->state().settings.autoSpeak,
                           .voiceCommands = voiceCommands_});
  });
  connect(header_, &AssistantPanelHeader::newConversation, this, &AIPanelV2::newConversation);
  connect(header_, &AssistantPanelHeader::closePressed, this, [this] {
    foundation::spawn(tts_->stop(), QStringLiteral("Stopping a spoken answer"));
    if (callbacks_.close) callbacks_.close();
  });
  connect(header_, &AssistantPanelHeader::menuChosen, this, &AIPanelV2::onMenu);
  column_->addWidget(header_);

  body_ = new QWidget(this);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  list_ = new QScrollArea(body_);
  list_->setObjectName(QStringLiteral("assistant-message-list"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* listContent = new QWidget(list_);
  listColumn_ = new QVBoxLayout(listContent);
  listColumn_->setContentsMargins(16, 16, 16, 16);
  listColumn_->setSpacing(20);
  // This stretch must stay the last item, because syncMessages() inserts each message at count() -
  // 1. With few messages it takes up the free space below them.
  listColumn_->addStretch(1);
  list_->setWidget(listContent);
  list_->viewport()->setAutoFillBackground(false);
  listContent->setAutoFillBackground(false);
  QScrollBar* bar = list_->verticalScrollBar();
  // New content grows the list after it was laid out: a list that follows its end stays there.
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (!followBottom_) return;
    bar->setValue(maximum);
    // The panel's own jump is recorded too, or the next user scroll would be judged against an old
    // position. With 400 still stored after a jump to 900, scrolling up to 850 would look like a
    // move down and following would not stop.
    lastScrollValue_ = maximum;
  });
  // actionTriggered comes from user actions and not from setValue(), which keeps the panel's own
  // jumps out. It is emitted before the bar's value has changed, so the handler runs one
  // event-loop turn later and reads the new position.
  connect(bar, &QScrollBar::actionTriggered, this,
          [this](int) { QTimer::singleShot(0, this, &AIPanelV2::onUserScroll); });
  bodyLayout_->addWidget(list_);
  column_->addWidget(body_, 1);

  phase_ = new PhaseIndicator(this);
  column_->addWidget(phase_);

  errorStrip_ = new QWidget(this);
  errorStrip_->setObjectName(QStringLiteral("assistant-error-strip"));
  auto* errorRow = new QHBoxLayout(errorStrip_);
  errorRow->setContentsMargins(16, 6, 12, 6);
  QLabel* errorIcon = page_kit::plainLabel(QStringLiteral("⚠"), 14, QFont::Normal, errorStrip_);
  errorRow->addWidget(errorIcon);
  errorText_ = new design::ElidedLabel(QString(), 2, errorStrip_);
  errorText_->setFont(design::TextScale::font(errorStrip_, 12.5, QFont::Normal));
  errorText_->setObjectName(QStringLiteral("assistant-error-text"));
  errorRow->addWidget(errorText_, 1);
  auto* retry = new TextButton(QStringLiteral("Retry"), errorStrip_);
  retry->setObjectName(QStringLiteral("assistant-retry"));
  connect(retry, &QAbstractButton::clicked, this, &AIPanelV2::retryLastQuestion);
  errorRow->addWidget(retry);
  column_->addWidget(errorStrip_);

  signInCard_ = new AssistantSignInCard(
      [this] {
        if (environment_.signIn) environment_.signIn();
      },
      this);
  auto* signInHolder = new QWidget(this);
  auto* signInColumn = new QVBoxLayout(signInHolder);
  signInColumn->setContentsMargins(12, 8, 12, 0);
  signInColumn->addWidget(signInCard_);
  // From here on signInCard_ means the holder and not the card inside it, so that refresh() hides
  // the margins together with the card.
  signInCard_ = signInHolder;
  column_->addWidget(signInHolder);

  composer_ = new AssistantComposer(this);
  connect(composer_, &AssistantComposer::textEdited, this, &AIPanelV2::applyComposer);
  connect(composer_, &AssistantComposer::sendPressed, this, [this](SendButtonAction action) {
    switch (action) {
      case SendButtonAction::send:
        sendMessage();
        break;
      case SendButtonAction::stopTask:
        stopAgentTask();
        break;
      case SendButtonAction::stopAnswer:
        stopAnswer();
        break;
      case SendButtonAction::disabled:
        break;
    }
  });
  connect(composer_, &AssistantComposer::attachPressed, this,
          [this] { foundation::spawn(runPickFile(this), QStringLiteral("Attaching a document")); });
  connect(composer_, &AssistantComposer::webSearchPressed, this, [this] {
    webSearch_ = !webSearch_;
    applyComposer();
  });
  connect(composer_, &AssistantComposer::contextPressed, this, &AIPanelV2::openTabContext);
  connect(composer_, &AssistantComposer::removeAttachment, this, [this](int index) {
    // An index outside the list is ignored; the composer is then drawn again from attachments_,
    // which is the one list that counts.
    if (index >= 0 && index < attachments_.size()) attachments_.removeAt(index);
    applyComposer();
  });
  heldMessageHolder_ = new QWidget(this);
  auto* heldColumn = new QVBoxLayout(heldMessageHolder_);
  heldColumn->setContentsMargins(12, 0, 12, 8);
  heldMessageHolder_->hide();
  column_->addWidget(heldMessageHolder_);
  column_->addWidget(composer_);
}

// Drops the old subscription before the holder it listens to, then follows the new tab. Without a
// tab both stay empty, and conversation() returns a default state that has no turns.
void AIPanelV2::watchConversation() {
  conversationSubscription_ = {};
  conversationHolder_.reset();
  if (!inputs_.conversationTabId) return;
  conversationHolder_ = container_.read(app::tabAiStateProvider(*inputs_.conversationTabId));
  conversationSubscription_ = conversationHolder_->listen([this](const TabAiState&) { scheduleRefresh(); });
}

void AIPanelV2::setInputs(const AssistantPanelInputs& inputs) {
  // Compared before inputs_ is overwritten. Another tab means another conversation, so the draft
  // is cleared and the list follows its end again.
  const bool tabChanged = inputs.conversationTabId != inputs_.conversationTabId;
  inputs_ = inputs;
  // The page the answer was to be typed into is gone: the fill shown on the card goes with it.
  if (inputs_.typeInEnded && currentFill()) cancelFill();
  if (tabChanged) {
    watchConversation();
    clearDraft();
    followBottom_ = true;
    contentSignature_.reset();
  } else if (!checkDraftAccount()) {
    // Reached only when the account is unchanged. If it did change, checkDraftAccount() has
    // already cleared the composer, and a draft reviewed under the old session must not be put
    // back.
    applyReviewedDraft();
  }
  scheduleRefresh();
}

void AIPanelV2::setCallbacks(AssistantPanelCallbacks callbacks) {
  callbacks_ = std::move(callbacks);
  scheduleRefresh();
}

TabAiState AIPanelV2::conversation() const {
  return conversationHolder_ ? conversationHolder_->state() : TabAiState{};
}

bool AIPanelV2::conversationBusy() const { return inputs_.conversationTabId && conversation().isBusy(); }

bool AIPanelV2::busy() const { return inputs_.isAsking || conversationBusy(); }

std::optional<AiTaskProgress> AIPanelV2::liveTaskProgress() const {
  return browser::liveTaskProgress(inputs_.conversationTabId, agent_->state(), conversation());
}

// The conversation's own tab decides, even while another tab is active. The active tab is asked
// only when no conversation tab is set or it is no longer in the list; with no active tab either,
// the result is false.
bool AIPanelV2::sourceIsPrivate() const {
  const TabManagerState& state = tabs_->state();
  if (inputs_.conversationTabId) {
    for (const BrowserTab& tab : state.tabs) {
      if (tab.tabId == *inputs_.conversationTabId) return tab.isPrivate;
    }
  }
  const auto active = state.activeTab();
  return active && active->isPrivate;
}

void AIPanelV2::scheduleRefresh() {
  if (refreshTimer_->isActive()) return;
  // At most one redraw a frame: a streamed answer changes far more often.
  const qint64 since = sinceRefresh_.isValid() ? sinceRefresh_.elapsed() : kFrame.count();
  // Requests made while the timer runs share one redraw. If the last refresh was 10 ms ago the
  // timer waits 6 ms; after 40 ms the difference is negative and is raised to 0, which still means
  // the next event-loop turn. Callers can therefore change more state after asking.
  refreshTimer_->start(static_cast<int>(std::max<qint64>(0, kFrame.count() - since)));
}

// Redraws at once, without the frame limit, and stops the timer so that a waiting request does not
// cause a second redraw.
void AIPanelV2::refreshNow() {
  refreshTimer_->stop();
  refresh();
}

void AIPanelV2::refresh() {
  sinceRefresh_.start();
  const TabAiState state = conversation();
  const QList<AIMessage> messages = callbacks_.readMessages ? callbacks_.readMessages() : QList<AIMessage>{};
  // This runs before the widgets change, but the jump it may ask for is queued and so comes after
  // syncMessages() has put the new content in place.
  followNewContent(messages);
  const auto account = guests();
  header_->setAllowance(guestAllowanceText(account->isAuthenticated(), account->guestMessageCount()));

  const bool isBusy = busy();
  const AiPhase phase = inputs_.conversationTabId ? state.phase : AiPhase::idle;
  showBody(!messages.isEmpty(), isBusy, phase);
  syncMessages(messages);

  const auto live = liveTaskProgress();
  // A task that waits for the user's input hides the phase line, although the panel may still
  // count as busy.
  const bool liveInput = live && live->pendingInput;
  phase_->setVisible(isBusy && !liveInput);
  phase_->setPhase(phase);
  // An error shows only once the conversation is at rest, so a retry takes the old message away as
  // soon as it makes the panel busy.
  const std::optional<QString> error = inputs_.conversationTabId && !isBusy ? errorLine(state) : std::nullopt;
  errorStrip_->setVisible(error.has_value());
  if (error) {
    errorText_->setText(*error);
  }
  // Shown to a guest who has used up the message limit, but not during a live task, whose card and
  // replies stay the matter at hand.
  signInCard_->setVisible(!account->isAuthenticated() &&
                          account->guestMessageCount() >= services::GuestManager::kGuestMessageLimit &&
                          !live);
  showHeldMessage();
  applyComposer();
}

// A message the browser held shows above the composer on the card a held reply shows on, with the same
// choices; it goes once the user chose.
void AIPanelV2::showHeldMessage() {
  // A prepared fill is worthless once its message is gone or the page it was meant for has ended,
  // so it is dropped before the key is built.
  if (!inputs_.heldMessage || inputs_.heldMessageTypeInEnded) messageFill_.reset();
  // Names everything that makes the card look different; an unchanged key leaves the card in
  // place. The fill's text is deliberately absent: with it, each keystroke would lead to a new
  // card and take away the field being typed in. The refusal is included, because it has to
  // appear.
  const QString key =
      inputs_.heldMessage
          ? *inputs_.heldMessage + QChar(1) + inputs_.heldMessageTypeInEnded.value_or(QString()) + QChar(1) +
                (messageFill_ ? QStringLiteral("fill") + messageFill_->refused.value_or(QString())
                              : QString())
          : QString();
  if (key == heldMessageKey_) return;
  heldMessageKey_ = key;
  QLayout* column = heldMessageHolder_->layout();
  // takeAt() hands over the layout item but not its widget, so both are released here. The widget
  // is only marked for deletion, since one of its own buttons may have led to this call.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* old = item->widget()) {
      old->hide();
      old->deleteLater();
    }
    delete item;
  }
  heldMessageHolder_->setVisible(inputs_.heldMessage.has_value());
  if (!inputs_.heldMessage) return;
  TaskCardActions actions;
  actions.typeIntoPage = [this] { prepareMessageFill(); };
  actions.fillEdited = [this](const QString& text) {
    if (!messageFill_) return;
    messageFill_->text = text;
    armMessageFill();
  };
  actions.cancelFill = [this] { cancelMessageFill(); };
  actions.sendAsTyped = [this] {
    if (callbacks_.sendHeldMessage) callbacks_.sendHeldMessage();
    composer_->field()->setFocus(Qt::OtherFocusReason);
  };
  actions.editReply = [this] {
    // Without a held message nothing changes, so text already in the composer is not overwritten
    // with nothing.
    const std::optional<QString> held =
        callbacks_.takeHeldMessage ? callbacks_.takeHeldMessage() : std::nullopt;
    if (!held) return;
    composer_->setText(*held);
    applyComposer();
    composer_->field()->setFocus(Qt::OtherFocusReason);
    composer_->field()->moveCursor(QTextCursor::End);
  };
  AiTaskProgress named;
  named.taskId = QStringLiteral("held-message");
  auto* card = new TaskProgressCard(
      heldMessageView(*inputs_.heldMessage, messageFill_, inputs_.heldMessageTypeInEnded), named,
      std::move(actions), heldMessageHolder_);
  column->addWidget(card);
  // The fill takes the keys as it opens, not again when the card tells of a click on the page.
  if (messageFill_ && std::exchange(focusMessageFill_, false)) {
    // The focus is set one event-loop turn later, when the new card is in place. The field is the
    // timer's context object, so the call is dropped if the card is deleted before then.
    if (auto* text = card->findChild<QWidget*>(QStringLiteral("task-fill-text")))
      QTimer::singleShot(0, text, [text] { text->setFocus(Qt::OtherFocusReason); });
  }
}

// Opens the fill with a proposed text and arms it straight away, so that the user can click a
// field on the page without editing first.
void AIPanelV2::prepareMessageFill() {
  if (!inputs_.heldMessage) return;
  messageFill_ = TaskCardFill{proposedFill(*inputs_.heldMessage)};
  focusMessageFill_ = true;
  armMessageFill();
  scheduleRefresh();
}

// Hands the shell the text to type at the user's next click, a test of whether the fill is still
// wanted, and a way to report a refusal. It runs again after each edit, so that the newest text is
// the one in force.
void AIPanelV2::armMessageFill() {
  if (!callbacks_.typeMessageWhereClicked || !messageFill_) return;
  // Text of nothing but spaces counts as none and is passed as nullopt. Other text goes out as the
  // user left it: " 42 " keeps its spaces.
  const QString text = messageFill_->text.trimmed().isEmpty() ? QString() : messageFill_->text;
  // The two functions below may be called after the panel is gone, so they hold a QPointer rather
  // than this.
  const QPointer<AIPanelV2> self(this);
  callbacks_.typeMessageWhereClicked(
      text.isEmpty() ? std::nullopt : std::optional<QString>(text),
      [self] { return self && self->isVisible() && self->messageFill_.has_value(); },
      [self](const QString& why) {
        if (!self || !self->messageFill_) return;
        self->messageFill_->refused = why;
        self->scheduleRefresh();
      });
}

void AIPanelV2::cancelMessageFill() {
  messageFill_.reset();
  // No text and empty functions withdraw what armMessageFill() handed over, so a later click on
  // the page types nothing.
  if (callbacks_.typeMessageWhereClicked) callbacks_.typeMessageWhereClicked(std::nullopt, {}, {});
  scheduleRefresh();
  composer_->field()->setFocus(Qt::OtherFocusReason);
}

void AIPanelV2::showBody(bool hasMessages, bool isBusy, AiPhase phase) {
  // The body is in one of three states: the list, a spinner with its phase label, or the welcome.
  // Its widget is rebuilt only when this key changes, so the many refreshes during an answer leave
  // it alone, while a new phase label brings a new spinner. The list itself is only hidden, which
  // keeps its answers.
  const QString key = hasMessages ? QStringLiteral("list")
                      : isBusy
                          ? QStringLiteral("busy:") + phaseLabel(phase).value_or(QStringLiteral("Working"))
                          : QStringLiteral("empty");
  list_->setVisible(hasMessages);
  if (key == bodyStateKey_) return;
  bodyStateKey_ = key;
  if (bodyState_) {
    bodyState_->hide();
    bodyState_->deleteLater();
  }
  bodyState_ = nullptr;
  if (hasMessages) return;
  if (isBusy) {
    bodyState_ = new PhaseSpinner(phaseLabel(phase).value_or(QStringLiteral("Working")), body_);
    bodyLayout_->addWidget(bodyState_, 1, Qt::AlignCenter);
    return;
  }
  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("assistant-empty-state"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The empty state scrolls only up and down, and without a bar: a short panel (a window of 730 px
  // with an attachment) lacks a few pixels, and a bar beside the welcome would look broken. Its texts
  // wrap to the column's width rather than scroll sideways.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  auto* empty = new QWidget(scroll);
  auto* column = new QVBoxLayout(empty);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new design::BrowserIcon(design::BrowserSymbol::assistant, 48, std::nullopt, empty), 0,
                    Qt::AlignHCenter);
  column->addSpacing(32);
  QLabel* title = page_kit::plainLabel(QStringLiteral("A thoughtful companion\nfor whatever is next."), 20,
                                       QFont::Normal, empty);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  column->addSpacing(16);
  QLabel* text = page_kit::plainLabel(
      QStringLiteral("Ask about the page, explore an idea,\nor let the assistant help with a task."), 13.5,
      QFont::Normal, empty);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  page_kit::setMuted(text);
  column->addWidget(text);
  column->addSpacing(28);
  // At a large text size the suggestions go on to a second line rather than run past the column.
  auto* chips = new WrappingRow(0, 10, empty);
  chips->setCentered(true);
  const auto send = [this](const QString& label) { sendMessage(label); };
  chips->addWidget(suggestionChip(QStringLiteral("Summarize this page"), empty, send));
  chips->addWidget(suggestionChip(QStringLiteral("Find key insights"), empty, send));
  column->addWidget(chips);
  column->addStretch(1);
  scroll->setWidget(empty);
  scroll->viewport()->setAutoFillBackground(false);
  empty->setAutoFillBackground(false);
  bodyState_ = scroll;
  bodyLayout_->addWidget(bodyState_, 1);
}

// Sums up everything the task card shows, and syncMessages() redraws an answer only when this text
// changes. Anything new on the card must be added here or it will stay stale. The fill counts
// through its generation and refusal but not its text, so editing does not rebuild the card.
// Without a task the key is empty.
QString AIPanelV2::taskKey(const AIMessage& message) const {
  if (!message.taskProgress) return {};
  const auto live = liveTaskProgress();
  const bool active =
      live && live->taskId == message.taskProgress->taskId && message.taskProgress->isUnfinished();
  const auto expanded = expandedTasks_.constFind(message.taskProgress->taskId);
  return QString::fromStdString(message.taskProgress->toMap().dump()) + QString::number(active) +
         (expanded == expandedTasks_.constEnd() ? QStringLiteral("-") : QString::number(*expanded)) +
         (active && inputs_.heldReply ? QChar(1) + *inputs_.heldReply : QString()) +
         (active && inputs_.typeInEnded ? QChar(3) + *inputs_.typeInEnded : QString()) +
         (active && currentFill() ? QStringLiteral("\u0002%1").arg(pageFill_->generation) +
                                        pageFill_->fill.refused.value_or(QString())
                                  : QString());
}

// A fill holds only for the task and the question it was prepared for. Once the agent moves on to
// another question this returns nothing, so an answer to the old question is neither shown nor
// typed for the new one, even though pageFill_ is still set.
std::optional<TaskCardFill> AIPanelV2::currentFill() const {
  const auto live = liveTaskProgress();
  if (!pageFill_ || !live || live->taskId != pageFill_->taskId || !live->pendingInput ||
      live->pendingInput->question != pageFill_->question) {
    return std::nullopt;
  }
  return pageFill_->fill;
}

QWidget* AIPanelV2::buildTaskCard(const AiTaskProgress& progress, QWidget* parent) {
  const auto live = liveTaskProgress();
  // Must agree with the same test in taskKey(), which decides when the card is rebuilt. An older
  // card of another task gets no held reply, fill or ended notice.
  const bool active = live && live->taskId == progress.taskId && progress.isUnfinished();
  const auto found = expandedTasks_.constFind(progress.taskId);
  // Left unset until the user opens or closes the card, so that the card can tell "no choice yet"
  // from "closed".
  const std::optional<bool> expanded =
      found == expandedTasks_.constEnd() ? std::nullopt : std::optional<bool>(*found);
  TaskCardActions actions;
  actions.setExpanded = [this](const QString& taskId, bool open) {
    expandedTasks_.insert(taskId, open);
    scheduleRefresh();
  };
  actions.pause = [agent = agent_] { agent->pauseTask(); };
  actions.resume = [agent = agent_] { agent->resumeTask(); };
  actions.stop = [this] { stopAgentTask(); };
  actions.continueAfterLogin = [this] {
    if (callbacks_.continueAfterLogin) callbacks_.continueAfterLogin();
  };
  actions.typeIntoPage = [this] { prepareFill(); };
  // Edits go into the stored fill and arm it again without asking for a redraw, so the field keeps
  // its cursor.
  actions.fillEdited = [this](const QString& text) {
    if (!pageFill_) return;
    pageFill_->fill.text = text;
    armFill();
  };
  actions.cancelFill = [this] { cancelFill(); };
  actions.sendAsTyped = [this] {
    if (callbacks_.sendHeldReply) callbacks_.sendHeldReply();
    // The card and its button go once the reply left; the keys wait where the next answer is typed.
    composer_->field()->setFocus(Qt::OtherFocusReason);
  };
  actions.editReply = [this] { editHeldReply(); };
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 14);
  const std::optional<TaskCardFill> fill = active ? currentFill() : std::nullopt;
  auto* card =
      new TaskProgressCard(progress, active, expanded, active ? inputs_.heldReply : std::nullopt,
                           std::move(actions), fill, holder, active ? inputs_.typeInEnded : std::nullopt);
  column->addWidget(card);
  // The flag is used up here, so only the first card after prepareFill() takes the keys; a rebuild
  // that shows a refusal does not.
  if (fill && focusFill_) {
    focusFill_ = false;
    if (auto* text = card->findChild<QWidget*>(QStringLiteral("task-fill-text"))) {
      QTimer::singleShot(0, text, [text] { text->setFocus(Qt::OtherFocusReason); });
    }
  }
  return holder;
}

void AIPanelV2::syncMessages(const QList<AIMessage>& messages) {
  // Counts the leading widgets that can stay, judged by timestamp and role. With old stamps 10,
  // 20, 30 and new ones 10, 20, 41 it keeps two and replaces the third. Kept answers hold on to
  // their own state, which is why AiMessageReader gives a turn the same stamp each time.
  std::size_t keep = 0;
  while (keep < items_.size() && keep < static_cast<std::size_t>(messages.size()) &&
         items_[keep].timestamp == messages.at(static_cast<qsizetype>(keep)).timestamp &&
         items_[keep].role == messages.at(static_cast<qsizetype>(keep)).role)
    ++keep;
  // Gone from the list at once, deleted once control is back in the event loop.
  for (std::size_t i = keep; i < items_.size(); ++i) {
    items_[i].widget->hide();
    items_[i].widget->deleteLater();
  }
  items_.resize(keep);
  QWidget* content = list_->widget();
  for (qsizetype i = 0; i < messages.size(); ++i) {
    const AIMessage& message = messages.at(i);
    if (static_cast<std::size_t>(i) >= items_.size()) {
      QWidget* widget = nullptr;
      if (message.role == AIRole::user) {
        widget = new UserBubble(message.content, content);
      } else {
        AnswerContext context;
        context.favicons = favicons_;
        // Passed as a function because the answer outlives the moment: the privacy of the source
        // is looked up when it is needed, not when the widget is made.
        context.isPrivate = [this] { return sourceIsPrivate(); };
        context.openUrl = [this](const QString& url) { openAnswerUrl(url); };
        context.showResources = [this](const QString& label, const QList<AISource>& items, bool sources) {
          showResources(label, items, sources);
        };
        context.send = [this](const QString& text) { sendMessage(text); };
        context.copy = [this](const QString& text) {
          container_.read(platform::clipboardProvider)->setText(text);
          showNotice(QStringLiteral("Answer copied to clipboard"), std::chrono::milliseconds(1000));
        };
        context.listen = [this](const QString& content, const QString& utteranceId) {
          foundation::spawn(runListen(this, content, utteranceId), QStringLiteral("Reading an answer aloud"));
        };
        context.taskCard = [this](const AiTaskProgress& progress, QWidget* parent) {
          return buildTaskCard(progress, parent);
        };
        context.saveRestock = callbacks_.saveRestockReminder;
        widget = new AssistantAnswer(std::move(context), content);
      }
      listColumn_->insertWidget(listColumn_->count() - 1, widget);
      items_.push_back({message.timestamp, message.role, widget});
    }
    Item& item = items_[static_cast<std::size_t>(i)];
    const QString key = taskKey(message);
    // Joins all that the widget displays, with control characters between the parts so that
    // neighbouring texts cannot run together. An equal text skips the costly redraw below. During
    // a streamed answer usually just the last message differs.
    QString shown = message.content + QChar(1) + key + QChar(1) + QString::number(sourceIsPrivate());
    for (const AISource& source : message.sources.value_or(QList<AISource>{}))
      shown += QChar(2) + source.title + QChar(3) + source.url + QChar(3) + source.domain;
    if (shown == item.shown) continue;
    item.shown = shown;
    if (auto* bubble = qobject_cast<UserBubble*>(item.widget)) {
      bubble->setText(message.content);
    } else if (auto* answer = qobject_cast<AssistantAnswer*>(item.widget)) {
      answer->setMessage(message, key);
      // showSpeaking() otherwise runs only when the speech state changes, so an answer made or
      // redrawn while something is being read needs its mark here.
      answer->showSpeaking(speakingId(tts_->state()));
    }
  }
}

void AIPanelV2::showSpeaking() {
  const std::optional<QString> speaking = speakingId(tts_->state());
  for (const Item& item : items_) {
    if (auto* answer = qobject_cast<AssistantAnswer*>(item.widget)) answer->showSpeaking(speaking);
  }
}

QList<QWidget*> AIPanelV2::messageWidgets() const {
  QList<QWidget*> widgets;
  for (const Item& item : items_) widgets.append(item.widget);
  return widgets;
}

void AIPanelV2::followNewContent(const QList<AIMessage>& messages) {
  // Describes the end of the conversation: tab, number of messages, and hashes of the last
  // message's text and task. A refresh for another reason, such as a tab change elsewhere, leaves
  // it equal and does not move the list. Changes in earlier messages are not noticed here.
  QString signature =
      inputs_.conversationTabId.value_or(QString()) + QChar(1) + QString::number(messages.size());
  if (!messages.isEmpty()) {
    const AIMessage& last = messages.last();
    signature += QChar(1) + QString::number(qHash(last.content));
    if (last.taskProgress)
      signature +=
          QChar(1) + QString::number(qHash(QString::fromStdString(last.taskProgress->toMap().dump())));
  }
  if (signature == contentSignature_) return;
  contentSignature_ = signature;
  if (followBottom_) QTimer::singleShot(0, this, &AIPanelV2::jumpToEnd);
}

// Growth laid out after the jump moves the list on through its range change; the list is not laid out
// here, as that lays out every answer's text again at another width.
void AIPanelV2::jumpToEnd() {
  // Tested again because the jump was queued: the user may have scrolled up since, or the list may
  // have been hidden.
  if (!followBottom_ || !list_->isVisible()) return;
  QScrollBar* bar = list_->verticalScrollBar();
  bar->setValue(bar->maximum());
  lastScrollValue_ = bar->value();
}

void AIPanelV2::scrollToEndSoon() {
  followBottom_ = true;
  // The delay gives the sent question time to reach the list before its end is measured. The end
  // value is fixed when the animation starts; content that grows after that moves the list through
  // the rangeChanged handler, as followBottom_ is already true.
  QTimer::singleShot(150, this, [this] {
    QScrollBar* bar = list_->verticalScrollBar();
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

// Any move up stops following at once, so a streamed answer does not pull the reader back down. A
// move down does not resume it here: each call restarts scrollRest_, which decides when the
// scrolling has come to rest.
void AIPanelV2::onUserScroll() {
  const int value = list_->verticalScrollBar()->value();
  if (value < lastScrollValue_) followBottom_ = false;
  lastScrollValue_ = value;
  scrollRest_->start();
}

// Returns true when the session changed and the draft was cleared. Callers then give up what they
// were about to do, so that text written under one account is not sent under another. The account
// listener makes the same test; this one covers an action that gets in before the notification.
bool AIPanelV2::checkDraftAccount() {
  const auto current = guests();
  if (current == draftAccount_.lock() && current->sessionVersion() == draftAccountVersion_) return false;
  draftAccount_ = current;
  draftAccountVersion_ = current->sessionVersion();
  clearDraftAndRefresh();
  return true;
}

void AIPanelV2::applyReviewedDraft() {
  // Each version is put in once. Later inputs that carry the same version leave the composer
  // alone, so the user's edits to the reviewed text survive. A version without a draft is only
  // noted.
  if (appliedDraftVersion_ == inputs_.reviewedDraftVersion) return;
  appliedDraftVersion_ = inputs_.reviewedDraftVersion;
  if (!inputs_.reviewedDraft) return;
  clearDraft();
  composer_->setText(*inputs_.reviewedDraft);
}

void AIPanelV2::clearDraft() {
  // Counts the present reviewed draft as applied, or the next applyReviewedDraft() would bring
  // back the text cleared here.
  appliedDraftVersion_ = inputs_.reviewedDraftVersion;
  // Raised before the upload is cancelled, so that a runPickFile() resumed by the cancelling
  // already finds its draft outdated and adds no attachment.
  ++draftGeneration_;
  if (uploadClient_) uploadClient_->cancel();
  uploadClient_.reset();
  attachments_.clear();
  composer_->setText(QString());
  processingFile_ = false;
  webSearch_ = false;
  agentMode_ = false;
  voiceCommands_ = false;
  // An open tab selector goes with the draft. The column has to be enabled again here, because the
  // selector's own closing function, which normally does it, is not called.
  if (showTabContext_) {
    showTabContext_ = false;
    if (selector_) selector_->deleteLater();
    setColumnEnabled(true);
  }
}

void AIPanelV2::clearDraftAndRefresh() {
  clearDraft();
  scheduleRefresh();
}

void AIPanelV2::sendMessage(std::optional<QString> text) {
  // Nothing is sent while a file is being read; the question would leave without the document the
  // user just picked.
  if (checkDraftAccount() || processingFile_) return;
  SendSituation situation;
  // A suggestion or follow-up brings its own text; the send button brings none and takes the
  // composer's.
  situation.text = text.value_or(composer_->text());
  situation.attachmentCount = static_cast<int>(attachments_.size());
  situation.liveTask = liveTaskProgress();
  situation.agentRunning = agent_->state().isRunning;
  situation.conversationBusy = conversationBusy();
  situation.webSearch = webSearch_;
  situation.agentMode = agentMode_;
  const SendPlan plan = planSend(situation);
  if (plan.kind != SendKind::ignore) followBottom_ = true;
  switch (plan.kind) {
    case SendKind::ignore:
      return;
    // A reply to a running task ends here, before the shared clearing below, so attachments stay
    // for the next question.
    case SendKind::taskReply: {
      // A refused reply stays to be changed; one that waits for the user's choice waits on the card.
      if (callbacks_.taskReply && callbacks_.taskReply(plan.text)) composer_->setText(QString());
      applyComposer();
      return;
    }
    case SendKind::agentTask:
      if (callbacks_.agentTask) callbacks_.agentTask(plan.text);
      break;
    case SendKind::ask:
      if (callbacks_.ask) callbacks_.ask(plan.text, attachments_);
      break;
  }
  composer_->setText(QString());
  attachments_.clear();
  applyComposer();
  scrollToEndSoon();
}

// The held reply, or else the composer's text, is shown as it would go into the field the user clicks on
// the page, never to the AI; the user checks and edits it before clicking the field.
void AIPanelV2::prepareFill() {
  const auto live = liveTaskProgress();
  if (!live || !live->pendingInput) return;
  // A held reply takes precedence over what is in the composer. With neither, there is nothing to
  // type and the user is told so.
  const QString text = inputs_.heldReply.value_or(composer_->text().trimmed());
  if (text.isEmpty()) {
    showNotice(QStringLiteral("Type the answer in the box below first."), design::MessageQueue::kLong);
    return;
  }
  // Keeps the task and question for currentFill() and a new generation so that taskKey() changes.
  // The composer's text is kept only if it was the source, for cancelFill() to put back. It is
  // stored untrimmed: from " blue " the fill is proposed from "blue", while cancelling restores "
  // blue ".
  pageFill_ = PageFill{live->taskId, live->pendingInput->question, TaskCardFill{proposedFill(text)},
                       inputs_.heldReply ? std::nullopt : std::optional<QString>(composer_->text()),
                       ++fillGeneration_};
  if (pageFill_->fromComposer) {
    composer_->setText(QString());
    applyComposer();
  }
  focusFill_ = true;
  armFill();
  scheduleRefresh();
}

// Works like armMessageFill(), but for a reply to the agent. Its test asks currentFill(), so a
// click no longer counts once the task has ended or asks another question.
void AIPanelV2::armFill() {
  if (!callbacks_.typeReplyWhereClicked || !pageFill_) return;
  const QString text = pageFill_->fill.text.trimmed().isEmpty() ? QString() : pageFill_->fill.text;
  const QPointer<AIPanelV2> self(this);
  callbacks_.typeReplyWhereClicked(
      text.isEmpty() ? std::nullopt : std::optional<QString>(text),
      [self] { return self && self->isVisible() && self->currentFill().has_value(); },
      [self](const QString& why) {
        if (!self || !self->pageFill_) return;
        self->pageFill_->fill.refused = why;
        self->scheduleRefresh();
      });
}

// The answer is not typed after all: the composer's text goes back to the composer, and the keys wait there.
void AIPanelV2::cancelFill() {
  // Read before the reset below, which destroys it.
  const std::optional<QString> restored = pageFill_ ? pageFill_->fromComposer : std::nullopt;
  pageFill_.reset();
  if (callbacks_.typeReplyWhereClicked) callbacks_.typeReplyWhereClicked(std::nullopt, {}, {});
  // The text returns only to an empty composer, so anything typed there in the meantime is not
  // overwritten.
  if (restored && composer_->text().isEmpty()) {
    composer_->setText(*restored);
    applyComposer();
  }
  scheduleRefresh();
  composer_->field()->setFocus(Qt::OtherFocusReason);
}

void AIPanelV2::editHeldReply() {
  // Without a held reply the composer keeps its text and the focus stays where it is.
  const std::optional<QString> held = callbacks_.takeHeldReply ? callbacks_.takeHeldReply() : std::nullopt;
  if (!held) return;
  composer_->setText(*held);
  applyComposer();
  composer_->field()->setFocus(Qt::OtherFocusReason);
  composer_->field()->moveCursor(QTextCursor::End);
}

void AIPanelV2::stopAnswer() {
  if (inputs_.conversationTabId) tabAi_->cancel(*inputs_.conversationTabId);
}

void AIPanelV2::stopAgentTask() { agent_->stopTask(); }

void AIPanelV2::openTabContext() {
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  if (showTabContext_) return;
  showTabContext_ = true;
  // Disabled before the selector is made. The selector is a child of the panel but not an item of
  // column_, so it stays usable.
  setColumnEnabled(false);
  selector_ = new AiTabContextSelector(
      tabs_, favicons_,
      [this] {
        showTabContext_ = false;
        setColumnEnabled(true);
        if (selector_) selector_->deleteLater();
        // The composer shows whether tabs are selected as context, and that may just have changed.
        applyComposer();
      },
      this);
  selector_->show();
}

// Under the selector the whole column (header, conversation and composer) is out of reach: keys and
// screen readers go to the selector alone.
void AIPanelV2::setColumnEnabled(bool enabled) {
  // Each widget of the column is switched rather than the panel itself, because disabling the
  // panel would disable the selector, its child, as well.
  for (int i = 0; i < column_->count(); ++i) {
    if (QWidget* widget = column_->itemAt(i)->widget()) widget->setEnabled(enabled);
  }
}

void AIPanelV2::newConversation() {
  if (!inputs_.conversationTabId) return;
  // The running answer is cancelled before the tab is cleared, so that it is not still at work on
  // a conversation that has been emptied.
  tabAi_->cancel(*inputs_.conversationTabId);
  tabAi_->clearTab(*inputs_.conversationTabId);
  clearDraftAndRefresh();
}

void AIPanelV2::retryLastQuestion() {
  if (!inputs_.conversationTabId) return;
  // The turns already in the conversation tell what to repeat, not the composer, so a draft being
  // written stays untouched. An agent task goes out again as a task, a question through its own
  // retry callback.
  const SendPlan plan = planRetry(conversation().turns);
  if (plan.kind == SendKind::agentTask && callbacks_.agentTask) callbacks_.agentTask(plan.text);
  if (plan.kind == SendKind::ask && callbacks_.retry) callbacks_.retry(plan.text);
}

// Recomputes the composer's whole view from the current state, so it can be called at any time and
// as often as needed. Whoever changes a flag, the attachments or the text in code must call this
// or ask for a refresh, or the buttons will show the earlier situation.
void AIPanelV2::applyComposer() {
  const auto account = guests();
  ComposerSituation situation;
  situation.signedIn = account->isAuthenticated();
  situation.guestMessageCount = account->guestMessageCount();
  situation.answering = conversationBusy();
  situation.liveTask = liveTaskProgress();
  situation.agentRunning = agent_->state().isRunning;
  situation.agentMode = agentMode_;
  situation.processingFile = processingFile_;
  situation.voiceCommands = voiceCommands_;
  situation.hasText = !composer_->text().trimmed().isEmpty();
  situation.hasAttachments = !attachments_.isEmpty();
  ComposerState state;
  state.view = composerView(situation);
  state.attachments = attachments_;
  state.processingFile = processingFile_;
  state.webSearch = webSearch_;
  state.contextSelected = !tabs_->state().contextSelectedTabIds.isEmpty();
  // Depends on the panel's height, which is why resizeEvent() comes back here.
  state.compact = height() < kCompactBelow;
  composer_->apply(state);
}

void AIPanelV2::onMenu(const QString& value) {
  if (value == QLatin1String("new")) {
    newConversation();
  } else if (value == QLatin1String("context")) {
    openTabContext();
  } else if (value == QLatin1String("agent")) {
    agentMode_ = !agentMode_;
    // Web search goes off whichever way agent mode is switched, so the two are not left on
    // together by this menu item.
    webSearch_ = false;
    applyComposer();
  } else if (value == QLatin1String("voice")) {
    foundation::spawn(switchSpokenAnswers(this, container_, tts_),
                      QStringLiteral("Switching spoken answers"));
  } else if (value == QLatin1String("voiceCommands")) {
    voiceCommands_ = !voiceCommands_;
    applyComposer();
    // The switch only keeps the microphone in view during a task; it hears nothing on this platform.
    if (voiceCommands_) showNotice(services::SpeechService::unavailableNote(), design::MessageQueue::kLong);
  } else if (value == QLatin1String("account")) {
    if (environment_.signIn) environment_.signIn();
  } else if (value == QLatin1String("privacy")) {
    if (environment_.openPrivacyPolicy) environment_.openPrivacyPolicy();
  }
}

void AIPanelV2::showNotice(const QString& text, std::chrono::milliseconds duration) {
  QWidget* top = window();
  // Searches the whole window, not just the panel, so one bar serves both. A bar made here belongs
  // to the window and outlives the panel.
  auto* bar = top->findChild<design::MessageBar*>();
  if (!bar) bar = new design::MessageBar(top);
  // The message on show is ended first, so the new one appears at once instead of waiting its
  // turn.
  bar->queue().dismissCurrent();
  bar->queue().show(text, duration);
}

void AIPanelV2::showResources(const QString& label, const QList<AISource>& items, bool sources) {
  foundation::spawn(runResourceSheet(this, label, items, sources),
                    QStringLiteral("Showing an answer's pages"));
}

QCoro::Task<void> AIPanelV2::runResourceSheet(QPointer<AIPanelV2> self, QString label, QList<AISource> items,
                                              bool sources) {
  // Both values are taken before the wait. The user may change tabs while the sheet is open, and
  // the chosen page must still open with the privacy and opener of the conversation it came from.
  const bool isPrivate = self->sourceIsPrivate();
  const std::optional<QString> tabId = self->inputs_.conversationTabId;
  const auto chosen =
      co_await ResourceSheet::show(self->window(), label, items, sources, isPrivate, self->favicons_);
  // Either the panel went away during the wait or the sheet was closed without a choice.
  if (!self || !chosen) co_return;
  self->openAnswerUrl(chosen->url, isPrivate, tabId);
}

void AIPanelV2::openAnswerUrl(const QString& url, std::optional<bool> sourcePrivate,
                              std::optional<QString> sourceTabId) {
  const std::optional<QUrl> target = answerUrlTarget(url);
  if (!target) return;
  const bool isPrivate = sourcePrivate.value_or(sourceIsPrivate());
  // The test is on sourcePrivate, not on sourceTabId: a sheet opened without a conversation tab
  // passes an empty tab, and that must not be replaced by the tab current now. Both values are
  // settled before the close callback below can change the inputs.
  const std::optional<QString> opener = sourcePrivate ? sourceTabId : inputs_.conversationTabId;
  if (inputs_.isSheet && callbacks_.close) callbacks_.close();
  NewTab tab;
  tab.url = url;
  tab.title = sourceDisplayDomain({QString(), url, QString()});
  tab.isPrivate = isPrivate;
  tab.openerTabId = opener;
  foundation::spawn(tabs_->createTab(tab), QStringLiteral("Opening an answer's page"));
}

// A tap on "Listen" reads the answer (a cloud voice only with the user's consent); a tap on "Stop" ends
// it. A failure to play shows as a notice while the panel is still there.
QCoro::Task<void> AIPanelV2::runListen(QPointer<AIPanelV2> self, QString content, QString utteranceId) {
  // The coroutine keeps its own share of the service, so it can finish speaking and read the state
  // even after the panel is gone.
  const std::shared_ptr<services::TtsService> tts = self->tts_;
  co_await tts->ready();
  if (!self) co_return;
  // Asked after the wait, so it reflects what is being read now. Both taps end in the same speak()
  // call; the difference here is that stopping needs no consent, and neither does a device voice.
  const bool stopping = speakingId(tts->state()) == utteranceId;
  if (!stopping && !tts->state().settings.usesDeviceVoice()) {
    // A named request: a temporary built inside the awaited call is destroyed twice by this compiler.
    AiPrivacyNotice::Request consent;
    consent.kind = security::AiTransferKind::speech;
    const bool granted = co_await AiPrivacyNotice::ensure(self, self->container_, consent);
    if (!self || !granted) co_return;
  }
  co_await tts->speak(std::move(content), std::move(utteranceId));
  // The reading may have lasted long. A panel closed or hidden by now shows no error.
  if (!self || !self->isVisible()) co_return;
  if (const std::optional<QString> error = tts->state().lastError)
    self->showNotice(*error, design::MessageQueue::kLong);
}

// Turning spoken answers on with a cloud voice asks for consent first; once the user agreed, the
// setting changes even if the panel closed meanwhile.
QCoro::Task<void> AIPanelV2::switchSpokenAnswers(QPointer<AIPanelV2> self,
                                                 foundation::ProviderContainer& container,
                                                 std::shared_ptr<services::TtsService> tts) {
  co_await tts->ready();
  // Read before the consent is asked for, and the opposite is saved afterwards, so the outcome is
  // the one the user chose when pressing the item. Switching off asks nothing.
  const bool on = tts->state().settings.autoSpeak;
  if (!on && !tts->state().settings.usesDeviceVoice()) {
    // The consent sheet needs a living panel as its asking screen. The container and the service
    // come in as parameters so that the saving below does not depend on the panel.
    if (!self) co_return;
    AiPrivacyNotice::Request consent;
    consent.kind = security::AiTransferKind::speech;
    const bool agreed = co_await AiPrivacyNotice::ensure(self, container, consent);
    if (!agreed) co_return;
  }
  services::TtsSettingsChanges changes;
  changes.autoSpeak = !on;
  try {
    co_await tts->configure(changes);
  } catch (const foundation::StateError& failure) {
    if (self) self->showNotice(failure.message(), design::MessageQueue::kLong);
  }
}

QCoro::Task<void> AIPanelV2::pickFile() { return runPickFile(this); }

// Takes one document from the picker to an attachment: pick, consent, checks on size and name,
// reading, then text recognition or decoding. Each wait can see the tab, account or draft change,
// so current() is asked before the result is used. Failures end in a notice, and the code after
// the try block tidies up for every outcome.
QCoro::Task<void> AIPanelV2::runPickFile(QPointer<AIPanelV2> self) {
  if (!self || self->checkDraftAccount() || self->processingFile_) co_return;
  // Checked before the picker opens, so that the user does not choose a file for nothing. ensure()
  // checks the setting again after the choice.
  if (!self->container_.read(app::privacySettingsProvider)->state().cloudAiEnabled) {
    self->showNotice(QStringLiteral("Enable AI in Settings to attach a document."),
                     design::MessageQueue::kLong);
    co_return;
  }
  const int generation = self->draftGeneration_;
  const std::optional<QString> tabId = self->inputs_.conversationTabId;
  const std::weak_ptr<services::GuestManager> account = self->guests();
  const quint64 accountVersion = self->guests()->sessionVersion();
  // True while the panel lives and still has the draft, tab and session this pick began with.
  // Moving from tab A to B clears the draft and raises the generation, so a file picked for A is
  // not attached in B. The references point to locals of the coroutine, which live as long as it
  // does.
  const auto current = [&] {
    if (!self || self->draftGeneration_ != generation || self->inputs_.conversationTabId != tabId)
      return false;
    const auto now = self->guests();
    return now == account.lock() && now->sessionVersion() == accountVersion;
  };
  // Blocks sending and a second pick until this one ends.
  self->processingFile_ = true;
  self->applyComposer();
  std::shared_ptr<services::OlvekCloudClient> client;
  try {
    const std::optional<QString> path = co_await self->environment_.pickFile(self);
    if (current() && path && !path->isEmpty()) {
      const QFileInfo info(*path);
      const QString name = info.fileName();
      // A named request: a temporary built inside the awaited call is destroyed twice by this compiler.
      AiPrivacyNotice::Request consent;
      consent.kind = security::AiTransferKind::ocr;
      consent.fileName = name;
      // Consent comes before the file is opened, so a refused document is not read at all.
      const bool granted = co_await AiPrivacyNotice::ensure(self, self->container_, consent);
      if (granted && current()) {
        const qint64 size = info.size();
        // The size is checked before reading, so a huge file is turned away without loading it. A
        // name that the redactor counts as sensitive is refused in the same way.
        if (size > kMaxDocumentBytes || security::PrivacyRedactor::isSensitiveKey(name)) {
          self->showNotice(
              QStringLiteral(
                  "Choose a document under 20 MB without credentials or sensitive verification details."),
              std::chrono::milliseconds(5000));
        } else {
          QByteArray bytes;
          QFile file(*path);
          if (file.open(QIODevice::ReadOnly)) {
            // Never more than the limit and one byte, whatever the file grew to since it was measured.
            bytes = file.read(kMaxDocumentBytes + 1);
          } else {
            qDebug() << "Selected document could not be read.";
          }
          if (current()) {
            // Empty bytes stand for a file that could not be opened as well as for one without
            // content. The size is tested again because the file may have grown since it was
            // measured; the one extra byte read above is what shows it.
            if (bytes.isEmpty() || bytes.size() > kMaxDocumentBytes) {
              self->showNotice(QStringLiteral("File data could not be read from device storage."),
                               design::MessageQueue::kLong);
            } else {
              std::optional<QString> content;
              if (isRecognizedImageOrPdf(name.toLower())) {
                // The guard reads the same settings the consent above was saved to.
                client = std::make_shared<services::OlvekCloudClient>(
                    self->guests(), security::AiDataGuard(security::AiDataGuard::storedSettings(
                                        self->container_.read(app::preferenceSourceProvider))));
                // Stored so that clearDraft() and the destructor can cancel the recognition while
                // it is under way.
                self->uploadClient_ = client;
                const auto recognised = co_await client->recognizeText(bytes, name);
                if (current()) {
                  // When nothing was recognised the attachment still goes in, with a short note
                  // that names the file in place of its text.
                  content = recognised && !recognised->isEmpty()
                                ? *recognised
                                : QStringLiteral("[Attached image document: ") + name + QStringLiteral("]");
                }
              } else {
                // Other files are decoded here, without the cloud client. Bytes that are not valid
                // UTF-8, as in a binary document, give a note with the file's name instead of
                // garbled text.
                content = foundation::decodeUtf8Strict(bytes).value_or(
                    QStringLiteral("[Attached document: ") + name + QStringLiteral("]"));
              }
              // The content is still unset if the draft changed during recognition; nothing is
              // attached then.
              if (content && current()) {
                self->processingFile_ = false;
                self->attachments_.append({name, size, *content});
              }
            }
          }
        }
      }
    }
  } catch (const std::exception& error) {
    // An error that belongs to an abandoned draft, such as a cancelled upload, is dropped without
    // a message.
    if (current()) {
      qWarning() << "Attaching a document failed:" << error.what();
      self->processingFile_ = false;
      self->showNotice(
          QStringLiteral("The document could not be read or processed. Check its format, privacy "
                         "settings and connection."),
          design::MessageQueue::kLong);
    }
  }
  if (client) {
    client->cancel();
    // Cleared only if it is still this client. After a cleared draft the user may have started
    // another upload, and that one must remain cancellable.
    if (self && self->uploadClient_ == client) self->uploadClient_.reset();
  }
  // Covers the ways out that did not attach anything: a cancelled picker, a refused consent, a
  // rejected file. If the draft has changed, clearDraft() already reset the flag, and it may now
  // belong to a newer pick.
  if (current()) {
    self->processingFile_ = false;
    self->applyComposer();
  }
}

void AIPanelV2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The selector lies over the panel outside the layout, so its size has to be kept up by hand.
  if (selector_) selector_->setGeometry(rect());
  applyComposer();
}

void AIPanelV2::paintEvent(QPaintEvent*) {
  // In the narrow window the sheet around the panel draws its rounded surface.
  if (inputs_.isSheet) return;
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  // The edge towards the page, drawn in the one pixel that the layout leaves free on the left.
  painter.fillRect(QRect(0, 0, 1, height()), page_kit::outline(this));
}

}  // namespace varnel::browser
