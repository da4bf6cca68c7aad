#pragma once

#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/assistant/ai_tab_context_selector.h"
#include "varnel/browser/widgets/assistant/assistant_panel_callbacks.h"
#include "varnel/browser/widgets/assistant/task_card_view.h"
#include "varnel/services/favicon_source.h"
#include "varnel_core/agent_state.h"
#include "varnel_core/tab_ai_state.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace varnel::app {
class AgentNotifier;
class TabAiNotifier;
class TabAiStateHolder;
}  // namespace varnel::app

namespace varnel::design {
class ElidedLabel;
}

namespace varnel::services {
class GuestManager;
class OlvekCloudClient;
class TtsService;
}  // namespace varnel::services

namespace varnel::browser {

class AssistantComposer;
class AssistantPanelHeader;
class PhaseIndicator;

// Picks one document to attach: its path, or nothing when the user cancelled.
using AssistantFilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;

// What the panel takes from outside besides the app's providers; tests put fakes here.
struct AssistantPanelEnvironment {
  // The favicon cache of the app when empty.
  services::FaviconSource* favicons = nullptr;
  // A file dialog opened with open() when empty.
  AssistantFilePicker pickFile{};
  // The sign-in dialog and the privacy policy page, which the browser around the panel opens.
  std::function<void()> signIn{};
  std::function<void()> openPrivacyPolicy{};
};

// The assistant panel: the conversation of one tab with its answers, sources and task cards, and the
// unsent input (the draft) with its attachments and modes. It owns no conversation: the browser hands
// it the messages and takes every question, task and reply back through the callbacks. The draft never
// outlives the account, the conversation tab or the panel it was typed in.
class AIPanelV2 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFollowSlack = 24;
  static constexpr int kCompactBelow = 460;
  static constexpr qint64 kMaxDocumentBytes = 20971520;

  AIPanelV2(foundation::ProviderContainer& container, AssistantPanelCallbacks callbacks,
            AssistantPanelInputs inputs, AssistantPanelEnvironment environment = {},
            QWidget* parent = nullptr);
  ~AIPanelV2() override;

  // The browser's own state changed: new inputs for the same panel.
  void setInputs(const AssistantPanelInputs& inputs);
  const AssistantPanelInputs& inputs() const { return inputs_; }
  // The panel moved to another conversation, whose questions go elsewhere.
  void setCallbacks(AssistantPanelCallbacks callbacks);
  const AssistantPanelCallbacks& callbacks() const { return callbacks_; }

  // Sends the composer's text, or `text` from a suggestion, under the same rules.
  void sendMessage(std::optional<QString> text = std::nullopt);
  // Shows the held reply, or else the composer's text, on the task's card as it would be typed into the
  // field the user clicks next on the page instead of going to the running task's AI: the user checks and
  // edits it there, then clicks the field, or leaves it (cancelFill).
  void prepareFill();
  // The browser waits for the user's click with the fill's text as it now stands.
  void armFill();
  void cancelFill();
  // Puts the held reply back into the composer to be changed.
  void editHeldReply();
  void stopAnswer();
  void stopAgentTask();
  void openTabContext();
  void newConversation();
  void retryLastQuestion();
  void setColumnEnabled(bool enabled);
  void clearDraft();
  // Opens an address from an answer in a new tab, private in a private conversation.
  void openAnswerUrl(const QString& url, std::optional<bool> sourcePrivate = std::nullopt,
                     std::optional<QString> sourceTabId = std::nullopt);
  // Runs the attach flow once; what the attach button starts.
  QCoro::Task<void> pickFile();
  // The running agent task when it is the last turn of this conversation and unfinished.
  std::optional<AiTaskProgress> liveTaskProgress() const;
  bool sourceIsPrivate() const;
  // Lays the panel out now instead of on the next frame.
  void refreshNow();

  AssistantComposer* composer() const { return composer_; }
  AssistantPanelHeader* header() const { return header_; }
  QScrollArea* messageList() const { return list_; }
  PhaseIndicator* phaseIndicator() const { return phase_; }
  AiTabContextSelector* tabContextSelector() const { return selector_; }
  const QList<AssistantAttachment>& attachments() const { return attachments_; }
  bool followsBottom() const { return followBottom_; }
  bool processingFile() const { return processingFile_; }
  bool webSearch() const { return webSearch_; }
  bool agentMode() const { return agentMode_; }
  bool voiceCommands() const { return voiceCommands_; }
  bool showsTabContext() const { return showTabContext_; }
  // The answer or bubble widgets of the list, in order.
  QList<QWidget*> messageWidgets() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Item {
    std::chrono::microseconds timestamp{0};
    AIRole role = AIRole::assistant;
    QWidget* widget = nullptr;
    // What the widget last showed; an unchanged message is not shown again.
    QString shown{};
  };

  void buildLayout();
  void watchConversation();
  void scheduleRefresh();
  void refresh();
  void syncMessages(const QList<AIMessage>& messages);
  void showBody(bool hasMessages, bool busy, AiPhase phase);
  void applyComposer();
  void followNewContent(const QList<AIMessage>& messages);
  void jumpToEnd();
  void scrollToEndSoon();
  void onUserScroll();
  bool checkDraftAccount();
  void applyReviewedDraft();
  void clearDraftAndRefresh();
  void onMenu(const QString& value);
  void showNotice(const QString& text, std::chrono::milliseconds duration);
  void showResources(const QString& label, const QList<AISource>& items, bool sources);
  void showSpeaking();
  QWidget* buildTaskCard(const AiTaskProgress& progress, QWidget* parent);
  // The card of the message the browser held, if any, with its choices.
  void showHeldMessage();
  void prepareMessageFill();
  void armMessageFill();
  void cancelMessageFill();
  QString taskKey(const AIMessage& message) const;
  // The fill prepared for the live task's question, while that question waits.
  std::optional<TaskCardFill> currentFill() const;
  TabAiState conversation() const;
  bool conversationBusy() const;
  bool busy() const;
  std::shared_ptr<services::GuestManager> guests() const;
  static QCoro::Task<void> runResourceSheet(QPointer<AIPanelV2> self, QString label, QList<AISource> items,
                                            bool sources);
  static QCoro::Task<void> runPickFile(QPointer<AIPanelV2> self);
  static QCoro::Task<void> runListen(QPointer<AIPanelV2> self, QString content, QString utteranceId);
  static QCoro::Task<void> switchSpokenAnswers(QPointer<AIPanelV2> self,
                                               foundation::ProviderContainer& container,
                                               std::shared_ptr<services::TtsService> tts);

  foundation::ProviderContainer& container_;
  AssistantPanelCallbacks callbacks_;
  AssistantPanelInputs inputs_;
  AssistantPanelEnvironment environment_;
  TabManagerPtr tabs_;
  std::shared_ptr<app::AgentNotifier> agent_;
  std::shared_ptr<app::TabAiNotifier> tabAi_;
  std::shared_ptr<app::TabAiStateHolder> conversationHolder_;
  std::shared_ptr<services::TtsService> tts_;
  QPointer<services::FaviconSource> favicons_;

  // The draft.
  QList<AssistantAttachment> attachments_;
  bool processingFile_ = false;
  bool webSearch_ = false;
  bool agentMode_ = false;
  bool showTabContext_ = false;
  bool voiceCommands_ = false;
  std::weak_ptr<services::GuestManager> draftAccount_;
  quint64 draftAccountVersion_ = 0;
  int draftGeneration_ = 0;
  std::optional<int> appliedDraftVersion_;
  std::shared_ptr<services::OlvekCloudClient> uploadClient_;

  bool followBottom_ = true;
  std::optional<QString> contentSignature_;
  int lastScrollValue_ = 0;
  QHash<QString, bool> expandedTasks_;
  // The answer the user is about to type into the page, for the question of the task it was prepared for.
  struct PageFill {
    QString taskId;
    QString question;
    TaskCardFill fill;
    // The composer's text, which leaves the composer for the card and goes back if the user cancels.
    std::optional<QString> fromComposer;
    int generation = 0;
  };
  std::optional<PageFill> pageFill_;
  int fillGeneration_ = 0;
  // The held message's card above the composer, what it shows, and the message about to be typed into the
  // page.
  QWidget* heldMessageHolder_ = nullptr;
  QString heldMessageKey_;
  std::optional<TaskCardFill> messageFill_;
  // The fill's text box takes the keys once the card shows it.
  bool focusFill_ = false;
  bool focusMessageFill_ = false;

  QTimer* refreshTimer_;
  QElapsedTimer sinceRefresh_;
  QTimer* scrollRest_;
  QVBoxLayout* column_ = nullptr;
  AssistantPanelHeader* header_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QWidget* bodyState_ = nullptr;
  QString bodyStateKey_;
  QScrollArea* list_ = nullptr;
  QVBoxLayout* listColumn_ = nullptr;
  std::vector<Item> items_;
  PhaseIndicator* phase_ = nullptr;
  QWidget* errorStrip_ = nullptr;
  design::ElidedLabel* errorText_ = nullptr;
  QWidget* signInCard_ = nullptr;
  AssistantComposer* composer_ = nullptr;
  QPointer<AiTabContextSelector> selector_;

  std::vector<foundation::Subscription> subscriptions_;
  foundation::Subscription conversationSubscription_;
};

}  // namespace varnel::browser
