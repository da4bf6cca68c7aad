#pragma once

#include "foundation/async/lifetime.h"
#include "foundation/provider_container.h"
#include "foundation/subscription.h"
#include "varnel/browser/assistant/agent_chat_link.h"
#include "varnel/browser/assistant/assistant_screen.h"
#include "varnel/browser/assistant/message_check.h"
#include "varnel/browser/assistant/page_assistant.h"
#include "varnel/browser/page/browser_handoffs.h"
#include "varnel/browser/widgets/assistant/ai_message_reader.h"
#include "varnel/browser/widgets/assistant/assistant_panel_callbacks.h"
#include "varnel_core/command_intent.h"
#include "varnel_design/kit/sheet_overlay.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace varnel::app {
class PrivacySettingsNotifier;
class TabAiNotifier;
class UiChromeNotifier;
}  // namespace varnel::app

namespace varnel::browser {

class AIPanelV2;
class AssistantPermissionHost;
class VarnelBrowser;

// The browser screen's assistant: shows the side panel or, in a narrow window, the bottom sheet, hands
// questions, omnibox commands and research to the page assistant, keeps the reviewed draft for the
// panel, opens the Olvek search page and mirrors agent tasks into their tab's conversation.
class BrowserAssistant final : public QObject, public AssistantEntry, public AssistantScreen {
  Q_OBJECT

 public:
  static inline const QString kPrivateTitle = QStringLiteral("Use AI in this private tab?");
  static inline const QString kPrivateText = QStringLiteral(
      "Your request and relevant page content will be sent to your AI provider. This conversation is not "
      "saved in regular browsing history.");
  static constexpr int kWorkspaceTab = 5;

  BrowserAssistant(VarnelBrowser& browser, foundation::ProviderContainer& container);
  ~BrowserAssistant() override;

  void openAi() override;
  void openMobileAi() override;
  void askAi(const QString& text, const QString& tabId) override;
  void askAboutSelection(const QString& question, const QString& selectedText, const QString& tabId) override;
  void openAiDraft(const QString& text) override;
  // Opens the assistant for the agent, which asks at a moment a page may have brought about: a sheet it
  // opens in a narrow window takes the keys only as a guard lets it.
  void openAiForAgent();

  // The omnibox command of every intent but a search or an address.
  void runIntent(const CommandIntent& intent, const QString& text);
  // Opens the Olvek search results page for `query` over the browser.
  void openOlvekSearch(const QString& query);

  // What the assistant panel showing `tabId`'s conversation hands back to the browser.
  AssistantPanelCallbacks panelCallbacks(const QString& tabId, std::function<void()> close);
  // What the panel is told: the conversation it shows is the agent task's while the user looks at the
  // task, else the active tab's.
  AssistantPanelInputs panelInputs(bool isSheet, int width) const;
  // A panel over the conversation the user looks at; `close` closes what holds it.
  AIPanelV2* newPanel(bool isSheet, int width, std::function<void()> close, QWidget* parent);
  // Hands the open panels the browser's state, so they follow the active tab's conversation.
  void updatePanels();
  // The side panel closed: the reviewed draft goes with it.
  void panelClosed();

  PageAssistant& pageAssistant() { return assistant_; }
  AgentChatLink& agentChat() { return agentChat_; }
  bool mobileAiOpen() const { return sheet_ != nullptr; }
  const std::optional<QString>& draft() const { return draft_; }
  int draftVersion() const { return draftVersion_; }

  bool mounted() const override;
  TabManagerState tabs() const override;
  void showNotice(const QString& text) override;
  QCoro::Task<bool> ensureAiConsent(security::AiTransferKind kind) override;
  QCoro::Task<std::optional<bool>> confirmPrivateAi() override;
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) override;
  QCoro::Task<bool> handleLocalFormRequest(QString text, BrowserTab tab) override;
  bool handleAgentUserReply(const QString& text) override;
  void startBrowserAgent(const QString& text, const QString& conversationTabId) override;
  void assistantRequestStarted(const QString& conversationTabId) override;
  bool agentResearchOnly() const override;

  // Said once a held message was typed into the page instead of being sent.
  static inline const QString kMessageTypedIntoThePage =
      QStringLiteral("Your message was typed into the page. It was not sent to the cloud AI.");

 private:
  // Whether the agent task's page, looked at now, holds a field for a secret or a place the browser cannot
  // see into; true without a page.
  QCoro::Task<AiPageSecrets> taskPageSecrets();
  // What the active tab's page shows that a message may belong to, its document marked.
  QCoro::Task<MessageCheck::Page> messagePage();
  // A message leaves by its route: a new task, or a question to the assistant.
  void sendMessage(const MessageCheck::Message& message, bool asTyped);
  // "Type into the page instead" for the held message.
  void typeMessageWhereClicked(std::optional<QString> text, std::function<bool()> shown,
                               std::function<void(const QString& why)> refused);
  void onTabsChanged(const TabManagerState& tabs);
  // The held message belongs to the document it was written beside: once its tab shows another (a link, a
  // reload, a redirect; not a step the document pushed itself), it is typed into that page no more and the
  // card says so.
  void watchHeldMessagePage(const TabManagerState& tabs);
  QCoro::Task<void> checkHeldMessagePage(QString tabId, QString document);
  void onPrivacyChanged(const PrivacySettings& settings);
  void closeSheet();
  void updatePanel(AIPanelV2& panel, int width);
  // The id the answer view reads the last answer of `tabId`'s conversation aloud under, so that its
  // control shows "Stop" while the answer is read out on its own.
  QString lastAnswerId(const QString& tabId);
  // Saves the restock reminder the panel of `tabId`'s conversation offers; the sentence it shows.
  QCoro::Task<QString> saveRestockReminder(agent::RestockReminderRequest request, QString tabId);

  QPointer<VarnelBrowser> browser_;
  foundation::ProviderContainer& container_;
  std::shared_ptr<app::PrivacySettingsNotifier> privacy_;
  std::shared_ptr<app::TabAiNotifier> conversations_;
  std::shared_ptr<app::UiChromeNotifier> uiChrome_;
  AgentChatLink agentChat_;
  MessageCheck messages_;
  PageAssistant assistant_;
  AiMessageReader transcript_;
  std::optional<QString> draft_;
  int draftVersion_ = 0;
  QPointer<design::BottomSheet> sheet_;
  QPointer<AssistantPermissionHost> sheetHost_;
  QPointer<AIPanelV2> sheetPanel_;
  std::optional<QString> lastActiveTabId_;
  TabManagerState lastTabs_;
  PrivacySettings lastPrivacy_;
  // The held message's tab as last seen: the document it was written beside, its address, whether it loads.
  struct HeldMessageTab {
    QString document;
    QString url;
    bool loading = false;
  };
  std::optional<HeldMessageTab> heldMessageTab_;
  std::vector<foundation::Subscription> subscriptions_;
  foundation::async::LifetimeGuard lifetime_;
};

}  // namespace varnel::browser
